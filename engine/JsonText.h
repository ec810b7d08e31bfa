#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/Registry.h"

namespace engine {

/// Where values sit in a JSON text, for tools that change one value of a content file and must
/// leave every other byte (keys, their order, spacing, number spelling) as it was. Parsing a
/// file and writing it back would not: it reorders keys and respells numbers.
///
/// The text must be valid JSON (check it with the content loader first); positions are byte
/// offsets into it.
namespace json_text {

/// [begin, end) of a value's text.
struct Span {
  size_t begin = 0;
  size_t end = 0;
};

/// A step into a value: an object key or an array index.
using Step = std::variant<std::string, size_t>;
using Path = std::vector<Step>;

/// "$.objects[4].components[0].fields", as content errors write places.
std::string PathText(const Path& path);
/// The path PathText writes as `text`, or nullopt for text it does not write. Keys holding '.'
/// or '[' cannot be told apart from further steps: for the loader's places, whose keys do not.
std::optional<Path> ParsePathText(std::string_view text);

/// The span of the whole text's value (leading and trailing spaces left out).
Span Root(std::string_view text);
/// The span of the value at `path`, or nullopt when it names nothing.
std::optional<Span> Find(std::string_view text, const Path& path);

/// The text with `span` replaced by `replacement`.
std::string Replace(std::string_view text, Span span, std::string_view replacement);

/// The text with a member `"key": value` added at the end of the object at `object` (a span
/// of an object value), on its own line at the indentation of the members before it, or at
/// one more step than the object's own line for an empty object, the value written as Format
/// writes it. A one-line object with members gets the member on its line, written on one line.
std::string AppendMember(std::string_view text, Span object, std::string_view key, const nlohmann::ordered_json& value);

/// The value written as the text around `at` writes its values: one line when the file is on
/// one line, otherwise indented with the file's indentation step, every line after the first
/// starting with the indentation of the line that holds `at`.
std::string Format(std::string_view text, size_t at, const nlohmann::ordered_json& value);

}  // namespace json_text
}  // namespace engine
