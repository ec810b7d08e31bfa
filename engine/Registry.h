#pragma once
#include <array>
#include <functional>
#include <glm/glm.hpp>
#include <limits>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/Component.h"
#include "engine/Errors.h"
#include "engine/Layers.h"
#include "engine/NameRegistry.h"
#include "engine/Ref.h"

namespace engine {

using Json = nlohmann::json;

class GameObject;
class SceneAtLoad;
class ContentCheck;

/// What a loader knows while it reads one file: the file, the place in it, and the references
/// to resolve once every object of the file exists. Errors thrown through `Fail` are one line:
/// "<file>: <json path>: <what was expected>".
class LoadContext {
 public:
  explicit LoadContext(std::string file) : file_(std::move(file)) {}

  const std::string& File() const { return file_; }
  std::string Where() const;
  [[noreturn]] void Fail(const std::string& what) const;

  class Segment {
   public:
    Segment(LoadContext& ctx, std::string part) : ctx_(ctx) { ctx_.path_.push_back(std::move(part)); }
    ~Segment() { ctx_.path_.pop_back(); }
    Segment(const Segment&) = delete;
    Segment& operator=(const Segment&) = delete;
   private:
    LoadContext& ctx_;
  };
  /// Appends ".key" (or "[i]") to the JSON path for the guard's lifetime.
  Segment Key(std::string_view key) { return Segment(*this, "." + std::string(key)); }
  Segment Index(size_t i) { return Segment(*this, "[" + std::to_string(i) + "]"); }

  /// Finds an object of the file by path ("a/b"); set by the loader.
  std::function<GameObject*(std::string_view)> findObject;
  /// Resolutions that wait until the whole file is built.
  std::vector<std::function<void()>> fixups;
  /// Whether components' `CheckContent` runs. Off only for editing tools, which must open a
  /// scene that its own game would refuse (an empty level list, to fill it).
  bool componentChecks = true;
  /// Checks that need the whole scene, run once it is built without a problem; null outside a
  /// scene's load (a template read alone, a copy made in play), where they do not run.
  std::vector<std::function<void(const SceneAtLoad&)>>* sceneChecks = nullptr;

  /// [Limit: lines] The problems one load words one by one; past it they are only counted.
  static constexpr size_t kMaxProblems = 20;
  /// Makes `Recover` keep problems and go on, so one load reports every problem of its file;
  /// the load must end with `ThrowKept`. Off, `Recover` lets the first problem through.
  void KeepGoing() { keepGoing_ = true; }
  /// Runs `step`; with KeepGoing, a ContentError it throws is kept (the JSON path unwinds to
  /// where `step` began) and the next step runs. Returns false when `step` failed.
  template <class Step>
  bool Recover(Step&& step) {
    if (!keepGoing_) {
      step();
      return true;
    }
    try {
      step();
      return true;
    } catch (const ContentError& e) {
      Keep(e);
      return false;
    }
  }
  /// The problems kept so far.
  size_t Kept() const { return kept_.size() + more_; }
  /// For a part whose errors the caller words again (a graph node names itself in them):
  /// inside it the first problem is thrown, not kept.
  class FirstOnly {
   public:
    explicit FirstOnly(LoadContext& ctx) : ctx_(ctx), was_(ctx.keepGoing_) { ctx_.keepGoing_ = false; }
    ~FirstOnly() { ctx_.keepGoing_ = was_; }
    FirstOnly(const FirstOnly&) = delete;
    FirstOnly& operator=(const FirstOnly&) = delete;

   private:
    LoadContext& ctx_;
    bool was_;
  };
  /// Throws the kept problems as one ContentError; nothing when there are none.
  void ThrowKept() const;

 private:
  void Keep(const ContentError& e);

  std::string file_;
  std::vector<std::string> path_;
  bool keepGoing_ = false;
  std::vector<std::string> kept_;
  size_t more_ = 0;
};

/// Reads one value of type T from JSON. Specialised below for the types fields use.
template <class T, class Enable = void>
struct FieldCodec;

/// An enum may give its names by specialising this with `static const std::vector<std::pair<
/// std::string_view, E>>& Names()`; without it, enums read as integers.
template <class E>
struct EnumNames;

template <class T>
concept Describable = requires { &T::Describe; };

/// A reference field type (to a scene object, a template, an asset or a sprite) reads null as
/// "none"; a list of references holds no null, which would be an entry that names nothing.
/// Specialised beside each such type, with `expected` naming what an entry is.
template <class T>
struct ReferenceField : std::false_type {};

/// How a record of a content format words its errors. A record with a form is read in the order
/// its fields are listed, after every key of it is known, because its format checks in that fixed
/// order; without one (components, node settings) fields are read in the file's order, which
/// setters may rely on.
struct RecordForm {
  /// What a value that is not an object was expected to be: "a node object {\"id\", ...}".
  std::string expected;
  /// The kind an unknown key is named with: "unknown node key 'x'"; empty: "unknown key 'x'".
  std::string keyKind;
  /// Whether that error lists the expected keys sorted rather than in the order listed here.
  bool sortedKeys = false;
};

/// The values a numeric field accepts, declared once where the field is listed
/// (`f.Field("speed", &T::speed, Limit::Above(0))`) and checked as it is read: a value outside is
/// the usual one-line error naming the file and the JSON path. Vectors, lists and arrays of
/// numbers check each element. Every number read is finite already.
struct Limit {
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
  bool minOpen = false, maxOpen = false;

  static constexpr Limit AtLeast(double lo) { return {lo, std::numeric_limits<double>::infinity(), false, false}; }
  static constexpr Limit Above(double lo) { return {lo, std::numeric_limits<double>::infinity(), true, false}; }
  static constexpr Limit Between(double lo, double hi) { return {lo, hi, false, false}; }
  /// Above `lo`, at most `hi`.
  static constexpr Limit AboveTo(double lo, double hi) { return {lo, hi, true, false}; }
  static constexpr Limit AtMost(double hi) { return {-std::numeric_limits<double>::infinity(), hi, false, false}; }
  /// The same lower end, below `hi` (exclusive).
  constexpr Limit Below(double hi) const { return {min, hi, minOpen, true}; }

  bool Holds(double v) const {
    return (minOpen ? v > min : v >= min) && (maxOpen ? v < max : v <= max);
  }
  /// "a number above 0", "an integer from 0 to 7".
  std::string Text(bool integer) const;
};

/// Where the error for an absent required field is reported.
enum class MissingAt { Field, Record };
/// Whether a list of records may be empty.
enum class ListSize { Any, AtLeastOne };

namespace detail {
std::string ShortTypeName(std::string_view qualified);
[[noreturn]] void FailType(const Json& j, LoadContext& ctx, const char* expected);
/// "unknown <kind> key '<key>' (expected <names>)".
std::string UnknownKey(const RecordForm& form, std::string_view key, std::vector<std::string> names);
/// Calls `each` for every element of a JSON array, at its place; `expected` names the array
/// when `list` is not one (or is empty and may not be).
void ForEachRecord(const Json& list, LoadContext& ctx, const std::string& expected, ListSize size,
                   const std::function<void(const Json&)>& each);
/// Fails with "expected <limit>, got <value>" unless `limit` holds `value`.
void CheckLimit(double value, bool integer, const Limit& limit, LoadContext& ctx);

/// Checks a read value against a limit, element by element for vectors and lists, naming the
/// element's place.
template <class V>
void CheckLimits(const V& v, const Limit& limit, LoadContext& ctx) {
  if constexpr (std::is_arithmetic_v<V>) {
    CheckLimit(static_cast<double>(v), std::is_integral_v<V>, limit, ctx);
  } else if constexpr (requires { V::length(); }) {  // glm vectors
    for (int i = 0; i < V::length(); ++i) {
      auto guard = ctx.Index(static_cast<size_t>(i));
      CheckLimits(v[i], limit, ctx);
    }
  } else {
    static_assert(requires { v.size(); v[0]; }, "a limit applies to numbers, vectors and lists of them");
    for (size_t i = 0; i < v.size(); ++i) {
      auto guard = ctx.Index(i);
      CheckLimits(v[i], limit, ctx);
    }
  }
}
}  // namespace detail

/// The serialised fields of a component or record type.
template <class Owner>
class FieldList {
 public:
  using Reader = std::function<void(Owner&, const Json&, LoadContext&)>;
  /// Words the error for an absent required field; it may name fields read before it.
  using MissingText = std::function<std::string(const Owner&)>;
  /// Takes each record of a list once it is read, at its place: checks it against the owner and
  /// the records before it, and keeps it.
  template <class T>
  using Keep = std::function<void(Owner&, T&&, const Json&, LoadContext&)>;
  /// Checks a loaded component against the rest of its scene.
  using SceneCheck = std::function<void(const Owner&, const ContentCheck&, const SceneAtLoad&)>;

  template <class V, class C>
    requires std::is_base_of_v<C, Owner>
  FieldList& Field(std::string name, V C::*member) {
    return Custom(std::move(name), [member](Owner& o, const Json& j, LoadContext& ctx) {
      FieldCodec<V>::Read(j, o.*member, ctx);
    });
  }
  /// A numeric field (or a vector or list of numbers) that accepts only the values in `limit`.
  template <class V, class C>
    requires std::is_base_of_v<C, Owner>
  FieldList& Field(std::string name, V C::*member, Limit limit) {
    Custom(std::move(name), [member, limit](Owner& o, const Json& j, LoadContext& ctx) {
      V value = o.*member;
      FieldCodec<V>::Read(j, value, ctx);
      detail::CheckLimits(value, limit, ctx);
      o.*member = std::move(value);
    });
    entries_.back().limit = limit;
    return *this;
  }
  /// A field read by custom code (for properties with setters); a `limit` given here is for
  /// tools that list the fields' ranges, the reader checks it itself (`Limited`).
  FieldList& Custom(std::string name, Reader read, std::optional<Limit> limit = {}) {
    entries_.push_back({std::move(name), std::move(read), {}, MissingAt::Field, limit});
    return *this;
  }
  /// Reads a value of type V within `limit` and hands it to `set`: for properties with setters.
  template <class V, class Set>
  FieldList& Limited(std::string name, Limit limit, Set set) {
    return Custom(std::move(name), [limit, set](Owner& o, const Json& j, LoadContext& ctx) {
      V value{};
      FieldCodec<V>::Read(j, value, ctx);
      detail::CheckLimits(value, limit, ctx);
      set(o, value);
    }, limit);
  }
  /// A list of records, each read through `fields` and handed to `keep`. `expected` names the
  /// list in errors: "an array of nodes".
  template <class T>
  FieldList& Records(std::string name, FieldList<T> fields, std::string expected, std::type_identity_t<Keep<T>> keep,
                     ListSize size = ListSize::Any) {
    return Custom(std::move(name), [fields = std::move(fields), expected = std::move(expected), keep = std::move(keep),
                                    size](Owner& o, const Json& j, LoadContext& ctx) {
      detail::ForEachRecord(j, ctx, expected, size, [&](const Json& element) {
        T item{};
        const size_t kept = ctx.Kept();
        fields.Read(item, element, ctx);
        // A record read only in part is not kept: its keep step would check what is not there.
        if (ctx.Kept() == kept) keep(o, std::move(item), element, ctx);
      });
    });
  }
  /// The same, kept in a member in file order.
  template <class T, class C>
    requires std::is_base_of_v<C, Owner>
  FieldList& Records(std::string name, std::vector<T> C::*member, FieldList<T> fields, std::string expected,
                     ListSize size = ListSize::Any) {
    return Records<T>(std::move(name), std::move(fields), std::move(expected),
                      [member](Owner& o, T&& item, const Json&, LoadContext&) { (o.*member).push_back(std::move(item)); },
                      size);
  }
  /// Makes the field listed last required; `missing` words the error (by default `missing
  /// "<name>"`).
  FieldList& Required(MissingText missing = {}, MissingAt at = MissingAt::Field) {
    Entry& e = entries_.back();
    e.missing = missing ? std::move(missing) : [text = "missing \"" + e.name + "\""](const Owner&) { return text; };
    e.missingAt = at;
    return *this;
  }
  /// Adds a check of what the component needs of its scene (an index into another component's
  /// list, a component it calls on): it runs when a scene file that holds the component, itself
  /// or through a template, is built whole, before anything wakes; the game refuses the scene
  /// where it fails.
  FieldList& InScene(SceneCheck check) {
    sceneChecks_.push_back(std::move(check));
    return *this;
  }
  const std::vector<SceneCheck>& SceneChecks() const { return sceneChecks_; }
  /// Reads the fields in listed order, see RecordForm.
  FieldList& Form(RecordForm form) {
    form_ = std::move(form);
    return *this;
  }

  /// Applies the fields present in `object`; absent optional fields keep their defaults; an
  /// absent required field or an unknown one is an error (`typeName` names the type in the
  /// unknown-field error of a record without a form).
  void Read(Owner& owner, const Json& object, LoadContext& ctx, std::string_view typeName = {}) const;
  /// The field names in the order they were listed.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Entry& e : entries_) names.push_back(e.name);
    return names;
  }
  /// The declared limits by field name.
  std::vector<std::pair<std::string, Limit>> Limits() const {
    std::vector<std::pair<std::string, Limit>> limits;
    for (const Entry& e : entries_)
      if (e.limit) limits.emplace_back(e.name, *e.limit);
    return limits;
  }

 private:
  struct Entry {
    std::string name;
    Reader read;
    MissingText missing;  // empty for an optional field
    MissingAt missingAt;
    std::optional<Limit> limit;
  };
  const Entry* Find(std::string_view name) const {
    for (const Entry& e : entries_)
      if (e.name == name) return &e;
    return nullptr;
  }
  [[noreturn]] void FailMissing(const Entry& e, const Owner& owner, LoadContext& ctx) const;

  std::vector<Entry> entries_;
  std::optional<RecordForm> form_;
  std::vector<SceneCheck> sceneChecks_;
};

/// Reads a record (a type with a static `Describe(FieldList<T>&)`) from a JSON object.
template <class T>
void ReadRecord(const Json& j, T& value, LoadContext& ctx, std::string_view typeName);

/// Where a loaded component's entry is, for its `CheckContent` to name a field that loads but
/// cannot be played (an empty list, a zero scale).
class ContentCheck {
 public:
  ContentCheck(std::string file, std::string where) : file_(std::move(file)), where_(std::move(where)) {}
  /// Throws a ContentError "<file>: <entry>.fields.<field>: <what>".
  [[noreturn]] void Fail(std::string_view field, const std::string& what) const;
  /// Throws a ContentError "<file>: <entry>: <what>", for what is wrong with the component as a
  /// whole (one its scene lacks).
  [[noreturn]] void FailEntry(const std::string& what) const;

 private:
  std::string file_, where_;
};

/// A component may check its loaded fields with `void CheckContent(const ContentCheck&) const`;
/// it runs once the whole file is built, references resolved.
template <class T>
concept ChecksContent = requires(const T& t, const ContentCheck& check) { t.CheckContent(check); };

struct ComponentType {
  std::string name;
  std::type_index type;
  std::function<std::unique_ptr<Component>()> create;
  std::function<void(Component&, const Json&, LoadContext&)> read;
  /// Empty unless the type checks its content.
  std::function<void(const Component&, const ContentCheck&)> check;
  /// The serialised fields' names, for tools that look at content without building it.
  std::vector<std::string> fields;
  /// The fields' declared limits, by name.
  std::vector<std::pair<std::string, Limit>> limits;
  /// Empty unless the type checks itself against its scene (`FieldList::InScene`).
  std::function<void(const Component&, const ContentCheck&, const SceneAtLoad&)> sceneCheck;
};

/// Component types by name, one registry per module.
class ComponentRegistry : public ModuleRegistry<ComponentType> {
 public:
  /// The registered name of a type, or its C++ name.
  static std::string TypeNameOf(std::type_index type);
};

/// Registers T under its unqualified name in a module; `describe` (optional) lists its fields.
template <class T, class Describe>
bool RegisterComponent(Module module, std::string_view qualifiedName, Describe describe) {
  auto fields = std::make_shared<FieldList<T>>();
  describe(*fields);
  std::string name = detail::ShortTypeName(qualifiedName);
  ComponentRegistry::Of(module).Add(name, ComponentType{
      name, typeid(T), [] { return std::unique_ptr<Component>(new T()); },
      [fields, name](Component& c, const Json& j, LoadContext& ctx) {
        fields->Read(static_cast<T&>(c), j, ctx, name);
      },
      [] {
        std::function<void(const Component&, const ContentCheck&)> check;
        if constexpr (ChecksContent<T>)
          check = [](const Component& c, const ContentCheck& at) { static_cast<const T&>(c).CheckContent(at); };
        return check;
      }(),
      fields->Names(), fields->Limits(),
      [fields]() -> std::function<void(const Component&, const ContentCheck&, const SceneAtLoad&)> {
        if (fields->SceneChecks().empty()) return {};
        return [fields](const Component& c, const ContentCheck& at, const SceneAtLoad& scene) {
          for (const auto& check : fields->SceneChecks()) check(static_cast<const T&>(c), at, scene);
        };
      }()});
  return true;
}
template <class T>
bool RegisterComponent(Module module, std::string_view qualifiedName) {
  if constexpr (Describable<T>) return RegisterComponent<T>(module, qualifiedName, [](FieldList<T>& f) { T::Describe(f); });
  else return RegisterComponent<T>(module, qualifiedName, [](FieldList<T>&) {});
}

#define HERD_CONCAT_INNER(a, b) a##b
#define HERD_CONCAT(a, b) HERD_CONCAT_INNER(a, b)
/// The module the file being compiled builds into, as Herd's CMake targets state it
/// (HERD_MODULE=Engine, Toolkit or Game): registrations take their module from here, so a file's
/// module is written once, in cmake/Sources.cmake. Any other file (a game built on the toolkit)
/// registers in its own module.
#ifdef HERD_MODULE
#define HERD_THIS_MODULE ::engine::Module::HERD_MODULE
#else
#define HERD_THIS_MODULE ::engine::OwnModule()
#endif

/// HERD_REGISTER_COMPONENT(PuzzleManager[, [](auto& f) { f.Field(...); }]); registers in the
/// module of the file.
#define HERD_REGISTER_COMPONENT(Type, ...) HERD_REGISTER_COMPONENT_IN(HERD_THIS_MODULE, Type __VA_OPT__(, ) __VA_ARGS__)
/// The same in a named module, for a type that two modules know by one name.
#define HERD_REGISTER_COMPONENT_IN(module, Type, ...)                                            \
  [[maybe_unused]] static const bool HERD_CONCAT(herdRegistered_, __LINE__) =                    \
      ::engine::RegisterComponent<Type>(module, #Type __VA_OPT__(, ) __VA_ARGS__)

}  // namespace engine

#include "engine/RegistryCodecs.h"
