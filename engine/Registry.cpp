/*
 * Turns problems in content files into one-line errors that name the file and JSON path, and holds
 * the parts of the field-reading machinery that need no template. A loader's context collects path
 * segments as reading descends, so a failure anywhere below can word its own place. Problems
 * either throw at once or, inside a recovered step, are kept and thrown together at the end. The
 * codecs and limit checks all report through that context; reference resolution and component
 * checks carry their own place instead.
 */
#include "engine/Registry.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "engine/GameObject.h"
#include "engine/Transform.h"

namespace engine {

// An infinite bound counts as no bound on that side. Between(0, 7) gives "an integer from 0 to 7";
// AboveTo(0, 1) gives "a number above 0 and at most 1".
std::string Limit::Text(bool integer) const {
  auto number = [](double v) {
    std::ostringstream out;
    out << v;
    return out.str();
  };
  const std::string kind = integer ? "an integer" : "a number";
  const bool low = std::isfinite(min), high = std::isfinite(max);
  if (low && high && !minOpen && !maxOpen) return kind + " from " + number(min) + " to " + number(max);
  if (low && high)
    return kind + (minOpen ? " above " : " of at least ") + number(min) + (maxOpen ? " and below " : " and at most ") +
           number(max);
  if (low) return kind + (minOpen ? " above " : " of at least ") + number(min);
  if (high) return kind + (maxOpen ? " below " : " of at most ") + number(max);
  return kind;
}

// Segments bring their own punctuation, so ".nodes" and "[2]" join to "$.nodes[2]".
std::string LoadContext::Where() const {
  std::string out = "$";
  for (const auto& p : path_) out += p;
  return out;
}

void LoadContext::Fail(const std::string& what) const { throw ContentError(file_ + ": " + Where() + ": " + what); }

// Lines past the cap still raise Kept(), which FieldList::Records compares before and after a
// record to tell whether it was read whole.
void LoadContext::Keep(const ContentError& e) {
  for (std::string& line : e.Lines()) {
    if (kept_.size() < kMaxProblems) kept_.push_back(std::move(line));
    else ++more_;
  }
}

void LoadContext::ThrowKept() const {
  if (kept_.empty()) return;
  std::vector<std::string> lines = kept_;
  // With 23 problems, 20 are listed and this line reads "and 3 more problems".
  if (more_) lines.push_back(file_ + ": and " + std::to_string(more_) + " more problem" + (more_ == 1 ? "" : "s"));
  throw ContentError(std::move(lines));
}

void ContentCheck::Fail(std::string_view field, const std::string& what) const {
  throw ContentError(file_ + ": " + where_ + ".fields." + std::string(field) + ": " + what);
}

void ContentCheck::FailEntry(const std::string& what) const { throw ContentError(file_ + ": " + where_ + ": " + what); }

namespace detail {

std::string ShortTypeName(std::string_view qualified) {
  std::string name(qualified);
  // typeid names come mangled; demangle them first.
  if (!name.empty() && (std::isdigit(static_cast<unsigned char>(name[0])) || name[0] == 'N')) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    // If demangling fails, the name stays as it was given.
    if (status == 0 && demangled) name = demangled;
    // __cxa_demangle allocates its result with malloc, so it is released with free; null is fine
    // here.
    std::free(demangled);
  }
  size_t template_ = name.find('<');
  // Searching back from the first '<' skips qualifiers inside template arguments:
  // "engine::Ref<engine::Door>" becomes "Ref<engine::Door>".
  size_t colon = name.rfind("::", template_);
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

void FailType(const Json& j, LoadContext& ctx, const char* expected) {
  // Only flat values are printed: printing recurses, and a hostile file nests without end.
  const bool flat = !j.is_structured() || (j.size() <= 8 && std::none_of(j.begin(), j.end(), [](const Json& e) {
                                             return e.is_structured();
                                           }));
  std::string got = flat ? j.dump() : j.is_object() ? std::string("an object") : std::string("an array");
  // 37 characters plus the dots keep the text at 40.
  if (got.size() > 40) got = got.substr(0, 37) + "...";
  ctx.Fail(std::string("expected ") + expected + ", got " + got);
}

std::string UnknownKey(const RecordForm& form, std::string_view key, std::vector<std::string> names) {
  if (form.sortedKeys) std::sort(names.begin(), names.end());
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
  return "unknown " + (form.keyKind.empty() ? "" : form.keyKind + " ") + "key '" + std::string(key) + "' (expected " +
         list + ")";
}

void ForEachRecord(const Json& list, LoadContext& ctx, const std::string& expected, ListSize size,
                   const std::function<void(const Json&)>& each) {
  if (!list.is_array() || (size == ListSize::AtLeastOne && list.empty())) FailType(list, ctx, expected.c_str());
  // A record as a whole: its keep step checks it against the ones before, which a record read
  // only in part would mislead.
  for (size_t i = 0; i < list.size(); ++i)
    ctx.Recover([&] {
      // The guard lives inside the step, so a throw also pops "[i]" before the next record is
      // read.
      auto guard = ctx.Index(i);
      each(list[i]);
    });
}

void CheckLimit(double value, bool integer, const Limit& limit, LoadContext& ctx) {
  if (limit.Holds(value)) return;
  std::ostringstream got;
  got << value;
  ctx.Fail("expected " + limit.Text(integer) + ", got " + got.str());
}

float ReadFloat(const Json& j, LoadContext& ctx) {
  if (!j.is_number()) FailType(j, ctx, "a number");
  const double d = j.get<double>();
  // Written as a negated <= so that NaN fails too. It must precede the cast, which is undefined
  // for a double beyond float's range, such as 1e39.
  if (!(std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max())))
    ctx.Fail("expected a number from -3.4e38 to 3.4e38, got " + j.dump());
  return static_cast<float>(d);
}

// The place comes in as text because the context's path may have unwound by the time a reference
// is resolved. The result is untyped: the caller must cast it back to the exact pointer type
// `pick` returned.
void* ResolveRef(LoadContext& ctx, const std::string& path, const std::string& where,
                 const std::function<void*(GameObject&)>& pick, const char* typeName) {
  GameObject* go = ctx.findObject ? ctx.findObject(path) : nullptr;
  auto fail = [&](const std::string& what) { throw ContentError(ctx.File() + ": " + where + ": " + what); };
  if (!go) fail("no object at path '" + path + "' in this file");
  void* found = pick(*go);
  if (!found) fail("object '" + path + "' has no " + ShortTypeName(typeName));
  return found;
}

}  // namespace detail

void FieldCodec<glm::quat>::Read(const Json& j, glm::quat& v, LoadContext& ctx) {
  glm::vec3 euler{0};
  FieldCodec<glm::vec3>::Read(j, euler, ctx);
  // Checked before the conversion, so an angle out of range leaves `v` unchanged.
  detail::CheckLimits(euler, Limit::Between(-kMaxDegrees, kMaxDegrees), ctx);
  v = EulerToQuat(euler);
}

void FieldCodec<LayerMask>::Read(const Json& j, LayerMask& v, LoadContext& ctx) {
  if (j.is_number_unsigned() || j.is_number_integer()) {
    v.value = detail::ReadInteger<uint32_t>(j, ctx);
    return;
  }
  if (!j.is_array()) detail::FailType(j, ctx, "a layer bit set or an array of layer names");
  // Names replace the previous mask instead of adding to it, so an empty array selects no layer.
  v.value = 0;
  for (size_t i = 0; i < j.size(); ++i) {
    auto guard = ctx.Index(i);
    if (!j[i].is_string()) detail::FailType(j[i], ctx, "a layer name");
    int index = Layers::Index(j[i].get<std::string>());
    if (index < 0) ctx.Fail("unknown layer '" + j[i].get<std::string>() + "'");
    // Layers 0 and 3 give 1 | 8 = 9; a repeated name changes nothing.
    v.value |= 1u << index;
  }
}

std::string ComponentRegistry::TypeNameOf(std::type_index type) {
  for (const auto& [module, registry] : TopDown()) {
    const ComponentType* found = nullptr;
    registry.ForEach([&](const std::string&, const ComponentType& t) {
      // ForEach visits every entry, so the test on `found` keeps the first match.
      if (!found && t.type == type) found = &t;
    });
    if (found) return found->name;
  }
  // An unregistered type falls back to its C++ name, demangled and without its namespace.
  return detail::ShortTypeName(type.name());
}

}  // namespace engine
