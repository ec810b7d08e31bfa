/*
 * Edits JSON as text, so that everything outside the changed value keeps its layout. Scanner finds
 * where values begin and end, Find follows a path down to one such span, and Replace and
 * AppendMember return a new text with that place changed. New values are written in the
 * indentation the text already uses. Spans are offsets into the text they were found in, so after
 * an edit they have to be looked up again.
 */
#include "engine/JsonText.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace engine::json_text {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// `key` has its escapes resolved; `keyBegin` is the offset of the opening quote, from which
// AppendMember takes the line's indentation.
struct Member {
  std::string key;
  size_t keyBegin;
  Span value;
};

/// Walks a valid JSON text; malformed text throws std::invalid_argument rather than reading past
/// the end.
class Scanner {
 public:
  // Keeps a view, not a copy: the text must outlive the scanner.
  explicit Scanner(std::string_view text) : t_(text) {}

  size_t SkipSpace(size_t p) const {
    while (p < t_.size() && IsSpace(t_[p])) ++p;
    return p;
  }

  // The bounds-checked read that turns a premature end into an exception.
  char At(size_t p) const {
    if (p >= t_.size()) throw std::invalid_argument("JSON text ends early");
    return t_[p];
  }

  // Takes the offset of the opening quote and returns the one just past the closing quote. A
  // backslash skips two characters, so an escaped quote does not end the string: for "a\"b" at 0
  // the result is 6.
  size_t StringEnd(size_t p) const {
    if (At(p) != '"') throw std::invalid_argument("expected a string");
    ++p;
    while (At(p) != '"') p += At(p) == '\\' ? 2 : 1;
    return p + 1;
  }

  // Returns the offset just past the value starting at `p`, calling itself for nested values and
  // checking the punctuation between them.
  size_t ValueEnd(size_t p) const {
    const char c = At(p);
    if (c == '"') return StringEnd(p);
    if (c == '{' || c == '[') {
      const char close = c == '{' ? '}' : ']';
      p = SkipSpace(p + 1);
      // An empty container has to be caught here, since the loop expects at least one entry.
      if (At(p) == close) return p + 1;
      for (;;) {
        if (c == '{') {
          p = SkipSpace(StringEnd(p));
          if (At(p) != ':') throw std::invalid_argument("expected ':'");
          p = SkipSpace(p + 1);
        }
        p = SkipSpace(ValueEnd(p));
        if (At(p) == close) return p + 1;
        if (At(p) != ',') throw std::invalid_argument("expected ',' or the end of a list");
        p = SkipSpace(p + 1);
      }
    }
    const size_t begin = p;
    while (p < t_.size() && !IsSpace(t_[p]) && t_[p] != ',' && t_[p] != ']' && t_[p] != '}') ++p;
    // An empty run means a delimiter stands where a value should, as after the comma in [1,].
    if (p == begin) throw std::invalid_argument("expected a value");
    return p;
  }

  // Steps over colons and commas without checking them, so `object` should be a span that ValueEnd
  // has already walked, as those from Root and Find are.
  std::vector<Member> Members(Span object) const {
    if (At(object.begin) != '{') throw std::invalid_argument("expected an object");
    std::vector<Member> out;
    size_t p = SkipSpace(object.begin + 1);
    if (At(p) == '}') return out;
    for (;;) {
      const size_t keyEnd = StringEnd(p);
      Member m{nlohmann::json::parse(t_.substr(p, keyEnd - p)).get<std::string>(), p, {}};
      p = SkipSpace(SkipSpace(keyEnd) + 1);
      m.value = {p, ValueEnd(p)};
      out.push_back(std::move(m));
      p = SkipSpace(out.back().value.end);
      if (At(p) == '}') return out;
      p = SkipSpace(p + 1);
    }
  }

  std::vector<Span> Elements(Span array) const {
    if (At(array.begin) != '[') throw std::invalid_argument("expected an array");
    std::vector<Span> out;
    size_t p = SkipSpace(array.begin + 1);
    if (At(p) == ']') return out;
    for (;;) {
      out.push_back({p, ValueEnd(p)});
      p = SkipSpace(out.back().end);
      if (At(p) == ']') return out;
      p = SkipSpace(p + 1);
    }
  }

 private:
  std::string_view t_;
};

/// The spaces and tabs that start the line holding `at`.
std::string LineIndent(std::string_view text, size_t at) {
  // Searches back from just before `at`. In a text of "{", a newline, two spaces and a key at
  // offset 4, the newline is found at 1 and the result is the two spaces from 2 to 4.
  size_t start = text.rfind('\n', at == 0 ? 0 : at - 1);
  start = start == std::string_view::npos ? 0 : start + 1;
  size_t end = start;
  while (end < at && (text[end] == ' ' || text[end] == '\t')) ++end;
  return std::string(text.substr(start, end - start));
}

/// The file's indentation step: the indentation of its first indented line; two spaces when
/// nothing is indented.
std::string IndentStep(std::string_view text) {
  for (size_t p = text.find('\n'); p != std::string_view::npos; p = text.find('\n', p + 1)) {
    size_t end = p + 1;
    while (end < text.size() && (text[end] == ' ' || text[end] == '\t')) ++end;
    // Lines holding only blanks are passed over, as their spaces say nothing about the
    // indentation.
    if (end > p + 1 && end < text.size() && text[end] != '\n' && text[end] != '\r')
      return std::string(text.substr(p + 1, end - p - 1));
  }
  return "  ";
}

// Valid JSON strings hold no raw newline, so one inside the span is a break in the layout.
bool OnOneLine(std::string_view text, Span span) { return text.substr(span.begin, span.end - span.begin).find('\n') == std::string_view::npos; }

}  // namespace

// The key "items" followed by index 2 gives $.items[2].
std::string PathText(const Path& path) {
  std::string out = "$";
  for (const Step& step : path) {
    if (const auto* key = std::get_if<std::string>(&step)) out += "." + *key;
    else out += "[" + std::to_string(std::get<size_t>(step)) + "]";
  }
  return out;
}

// Reads the form PathText writes. A lone "$" is the empty path, meaning the root; a key runs to
// the next '.' or '['.
std::optional<Path> ParsePathText(std::string_view text) {
  if (text.empty() || text.front() != '$') return std::nullopt;
  Path path;
  size_t at = 1;
  while (at < text.size()) {
    if (text[at] == '.') {
      const size_t end = text.find_first_of(".[", at + 1);
      const std::string_view key = text.substr(at + 1, end == std::string_view::npos ? end : end - at - 1);
      if (key.empty()) return std::nullopt;
      path.emplace_back(std::string(key));
      at = end == std::string_view::npos ? text.size() : end;
    } else if (text[at] == '[') {
      size_t index = 0, digits = 0;
      for (at = at + 1; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits)
        index = index * 10 + static_cast<size_t>(text[at] - '0');
      // Rejects "[]", "[x]" and an index whose bracket is not closed.
      if (digits == 0 || at >= text.size() || text[at] != ']') return std::nullopt;
      path.emplace_back(index);
      ++at;
    } else {
      return std::nullopt;
    }
  }
  return path;
}

// Walks the whole value, so broken punctuation inside it throws here, before Find looks at any
// part.
Span Root(std::string_view text) {
  Scanner s(text);
  const size_t begin = s.SkipSpace(0);
  return {begin, s.ValueEnd(begin)};
}

// A path that leads nowhere, by a missing key, an index past the end or the wrong kind of
// container, gives nullopt; malformed text throws instead.
std::optional<Span> Find(std::string_view text, const Path& path) {
  Scanner s(text);
  Span span = Root(text);
  for (const Step& step : path) {
    if (const auto* key = std::get_if<std::string>(&step)) {
      if (text[span.begin] != '{') return std::nullopt;
      std::optional<Span> next;
      // The last of equal keys counts, as in the parser the loader uses.
      for (const Member& m : s.Members(span))
        if (m.key == *key) next = m.value;
      if (!next) return std::nullopt;
      span = *next;
    } else {
      if (text[span.begin] != '[') return std::nullopt;
      const std::vector<Span> elements = s.Elements(span);
      const size_t index = std::get<size_t>(step);
      if (index >= elements.size()) return std::nullopt;
      span = elements[index];
    }
  }
  return span;
}

// An empty span makes this an insertion. Replacing the span from 1 to 2 of [1, 2] with 10 gives
// [10, 2].
std::string Replace(std::string_view text, Span span, std::string_view replacement) {
  std::string out;
  out.reserve(text.size() - (span.end - span.begin) + replacement.size());
  out.append(text.substr(0, span.begin)).append(replacement).append(text.substr(span.end));
  return out;
}

namespace {

std::string FormatIndented(std::string_view text, const std::string& indent, const nlohmann::ordered_json& value) {
  if (OnOneLine(text, Root(text))) return value.dump(-1, ' ', false);
  const std::string step = IndentStep(text);
  // The step's length and first character become the dump's indent width and fill, so a one-tab
  // step gives one tab per level. The final false keeps non-ASCII text unescaped.
  const std::string dumped = value.dump(static_cast<int>(step.size()), step[0], false);
  std::string out;
  out.reserve(dumped.size() + indent.size() * 8);
  for (char c : dumped) {
    out += c;
    // Shifts the lines after the first to the depth of the place they go to. The dump escapes
    // newlines within strings, so only layout breaks are met here.
    if (c == '\n') out += indent;
  }
  return out;
}

}  // namespace

// Does not look for an existing member of the same key; the new one goes last, and so is the one
// Find returns.
std::string AppendMember(std::string_view text, Span object, std::string_view key, const nlohmann::ordered_json& value) {
  Scanner s(text);
  const std::vector<Member> members = s.Members(object);
  // Dumping the key adds its quotes and escapes.
  const std::string name = nlohmann::json(std::string(key)).dump();
  const bool fileOnOneLine = OnOneLine(text, Root(text));
  if (!members.empty()) {
    const Member& last = members.back();
    // An empty span right after the last value, so the whitespace before the closing brace stays
    // as it was.
    const Span at{last.value.end, last.value.end};
    // A one-line object keeps its line: the member goes on it, written on one line too.
    if (fileOnOneLine || OnOneLine(text, object)) return Replace(text, at, ", " + name + ": " + value.dump(-1, ' ', false));
    const std::string indent = LineIndent(text, last.keyBegin);
    return Replace(text, at, ",\n" + indent + name + ": " + FormatIndented(text, indent, value));
  }
  // Covers all between the braces, so blanks inside an empty object are replaced too.
  const Span inside{object.begin + 1, object.end - 1};
  if (fileOnOneLine) return Replace(text, inside, name + ": " + value.dump(-1, ' ', false));
  const std::string outer = LineIndent(text, object.begin);
  const std::string indent = outer + IndentStep(text);
  // For an empty object on a line indented by two spaces, in a text with a two-space step, the
  // member gets four spaces and the closing brace its own line with two.
  return Replace(text, inside, "\n" + indent + name + ": " + FormatIndented(text, indent, value) + "\n" + outer);
}

// `at` is where the value will stand; its line sets the indentation of the lines after the first.
std::string Format(std::string_view text, size_t at, const nlohmann::ordered_json& value) {
  return FormatIndented(text, LineIndent(text, at), value);
}

}  // namespace engine::json_text
