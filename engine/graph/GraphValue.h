#pragma once
#include <any>
#include <concepts>
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/Errors.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Registry.h"
#include "engine/Transform.h"
#include "engine/Variables.h"

namespace engine {

class GraphValue;
/// The value of a list port: elements of any type.
using GraphList = std::vector<GraphValue>;

namespace detail {
template <class T>
struct IsRefType : std::false_type {};
template <class T>
struct IsRefType<Ref<T>> : std::true_type {
  using Target = T;
};
template <class T>
struct IsVectorType : std::false_type {};
template <class T, class A>
struct IsVectorType<std::vector<T, A>> : std::true_type {
  using Element = T;
};
template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

/// Types whose "no value" is a value of their own: an empty port reads as T{}.
template <class T>
concept Nullable = IsRefType<T>::value || IsSharedPtr<T>::value || IsOptional<T>::value || std::is_pointer_v<T>;

/// A scene object a graph value can name, reached through a reference to it or to an interface
/// one of its components implements.
template <class T>
concept SceneObjectType = std::is_class_v<T> && std::is_polymorphic_v<T>;

std::string ObjectTypeName(const Object& object);
std::string AnyTypeName(const std::any& value);
[[noreturn]] void FailCast(const std::string& expected, const std::string& got);
GameObject* OwnerObject(Object* object);
}  // namespace detail

/// A value passed along a graph's value connections: nothing, a scalar (bool, int, float,
/// string, vectors), a reference to a scene object, a list, or any other copyable C++ value that
/// a node hands out (wait objects, routine handles, ...).
///
/// References to scene objects are kept as `Ref<Object>`, so they go empty when the object is
/// destroyed and convert on reading: a game object reads as its transform or as any of its
/// components, a component reads as its game object, its transform or a sibling component.
/// Enumerators are kept as ints. Reading widens an int to a float and turns an int into an
/// enumerator. Any other mismatch throws InvalidCastError.
class GraphValue {
 public:
  GraphValue() = default;
  GraphValue(std::nullptr_t) {}
  /// A scene variable's value (an empty one becomes nothing).
  GraphValue(const Value& value);
  GraphValue(const char* text) : value_(std::string(text)) {}
  GraphValue(std::string_view text) : value_(std::string(text)) {}

  template <class T>
    requires(!std::same_as<std::remove_cvref_t<T>, GraphValue> && !std::same_as<std::remove_cvref_t<T>, Value> &&
             !std::same_as<std::remove_cvref_t<T>, std::nullptr_t> && !std::is_array_v<std::remove_reference_t<T>>)
  GraphValue(T&& value) {
    Store(std::forward<T>(value));
  }

  bool Empty() const { return !value_.has_value(); }
  explicit operator bool() const = delete;

  /// The value as a T, converted as the class comment says. An empty value reads as T{} for
  /// reference-like types (Ref, shared_ptr, optional, pointers) and throws NullReferenceError
  /// for others.
  template <class T>
  T As() const;

  /// Whether `As<T>()` would succeed without throwing.
  template <class T>
  bool Is() const {
    try {
      (void)As<T>();
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }

  /// "nothing", "bool", "int", "float", "string", "vector3", the object's type, "list", ...
  std::string TypeName() const;
  /// Text for display: strings as they are, "True"/"False", numbers in decimal, an object's
  /// name, "" for nothing.
  std::string ToText() const;
  /// The value as a scene variable holds it; nullopt for values a scene variable cannot hold.
  std::optional<Value> ToVariable() const;
  /// The scene object referenced, or nullptr (also once it is destroyed).
  Object* ObjectValue() const;

  const std::any& Raw() const { return value_; }

  bool operator==(const GraphValue& other) const;

 private:
  template <class T>
  void Store(T&& value);

  std::any value_;
};

// --- port types -----------------------------------------------------------------------------

/// What a port carries. Connections are checked by kind at load: Any takes everything, Int
/// feeds Float, every Object type feeds every other (converted on reading), Other types match
/// only themselves.
enum class PortKind { Any, Bool, Int, Float, String, Vector, Object, List, Other };

struct PortType {
  std::string name;
  PortKind kind = PortKind::Any;
  std::type_index type = typeid(void);
  /// Reads a default written in a graph file; null for types no file can write (Object
  /// defaults are names of the host's object references and are read by the loader).
  std::function<GraphValue(const Json&, LoadContext&)> readDefault;
};

/// Whether an output of type `from` may feed an input of type `to`.
bool CanConnect(const PortType& from, const PortType& to);

namespace detail {
template <class T>
concept HasFieldCodec = requires(const Json& j, T& v, LoadContext& ctx) { FieldCodec<T>::Read(j, v, ctx); };
GraphValue ReadAnyDefault(const Json& j, LoadContext& ctx);
const PortType& AnyPortType();
const PortType& ListPortType();
}  // namespace detail

/// The port type of values of C++ type T: GraphValue is Any, vectors are lists, Ref<U> is an
/// object type named after U.
template <class T>
const PortType& PortTypeOf() {
  if constexpr (std::is_same_v<T, GraphValue>) {
    return detail::AnyPortType();
  } else if constexpr (std::is_same_v<T, GraphList> || detail::IsVectorType<T>::value) {
    return detail::ListPortType();
  } else {
    static const PortType type = [] {
      PortType t;
      t.type = typeid(T);
      if constexpr (std::is_same_v<T, bool>) t.name = "bool", t.kind = PortKind::Bool;
      else if constexpr (std::is_same_v<T, int>) t.name = "int", t.kind = PortKind::Int;
      else if constexpr (std::is_enum_v<T>) t.name = detail::ShortTypeName(typeid(T).name()), t.kind = PortKind::Int;
      else if constexpr (std::is_same_v<T, float>) t.name = "float", t.kind = PortKind::Float;
      else if constexpr (std::is_same_v<T, std::string>) t.name = "string", t.kind = PortKind::String;
      else if constexpr (std::is_same_v<T, glm::vec2>) t.name = "vector2", t.kind = PortKind::Vector;
      else if constexpr (std::is_same_v<T, glm::vec3>) t.name = "vector3", t.kind = PortKind::Vector;
      else if constexpr (std::is_same_v<T, glm::vec4>) t.name = "vector4", t.kind = PortKind::Vector;
      else if constexpr (detail::IsRefType<T>::value)
        t.name = detail::ShortTypeName(typeid(typename detail::IsRefType<T>::Target).name()), t.kind = PortKind::Object;
      else t.name = detail::ShortTypeName(typeid(T).name()), t.kind = PortKind::Other;
      if constexpr (!detail::IsRefType<T>::value && detail::HasFieldCodec<T>) {
        t.readDefault = [](const Json& j, LoadContext& ctx) {
          T value{};
          FieldCodec<T>::Read(j, value, ctx);
          return GraphValue(std::move(value));
        };
      }
      return t;
    }();
    return type;
  }
}

// --- implementation -------------------------------------------------------------------------

template <class T>
void GraphValue::Store(T&& value) {
  using D = std::remove_cvref_t<T>;
  if constexpr (detail::IsRefType<D>::value) {
    using U = typename detail::IsRefType<D>::Target;
    U* p = value.Get();
    if (!p) return;
    if constexpr (std::is_base_of_v<Object, U>) value_ = Ref<Object>(static_cast<Object*>(p));
    else if (Object* o = dynamic_cast<Object*>(p)) value_ = Ref<Object>(o);
  } else if constexpr (std::is_pointer_v<D> && detail::SceneObjectType<std::remove_pointer_t<D>>) {
    if (!value) return;
    if constexpr (std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<D>>>)
      value_ = Ref<Object>(const_cast<Object*>(static_cast<const Object*>(value)));
    else if (Object* o = dynamic_cast<Object*>(value)) value_ = Ref<Object>(o);
  } else if constexpr (std::is_base_of_v<Object, D>) {
    value_ = Ref<Object>(const_cast<Object*>(static_cast<const Object*>(&value)));
  } else if constexpr (std::is_same_v<D, bool>) {
    value_ = value;
  } else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) {
    value_ = static_cast<int>(value);
  } else if constexpr (std::is_floating_point_v<D>) {
    value_ = static_cast<float>(value);
  } else if constexpr (std::is_same_v<D, GraphList>) {
    value_ = GraphList(std::forward<T>(value));
  } else if constexpr (detail::IsVectorType<D>::value) {
    GraphList list;
    list.reserve(value.size());
    for (const auto& element : value) list.emplace_back(element);
    value_ = std::move(list);
  } else {
    static_assert(std::is_copy_constructible_v<D>,
                  "graph values are copied; hand move-only values (a Routine) over in a std::shared_ptr");
    value_ = D(std::forward<T>(value));
  }
}

template <class T>
T GraphValue::As() const {
  if constexpr (std::is_same_v<T, GraphValue>) {
    return *this;
  } else {
    if (const T* exact = std::any_cast<T>(&value_)) return *exact;
    if (!value_.has_value()) {
      if constexpr (detail::Nullable<T>) return T{};
      else throw NullReferenceError("expected " + PortTypeOf<T>().name + ", got nothing");
    }
    if constexpr (detail::IsRefType<T>::value) {
      using U = typename detail::IsRefType<T>::Target;
      if (const Ref<Object>* ref = std::any_cast<Ref<Object>>(&value_)) {
        Object* o = ref->Get();
        if (!o) return T{};
        if constexpr (std::is_same_v<U, Object>) {
          return Ref<Object>(o);
        } else {
          if (U* direct = dynamic_cast<U*>(o)) return T(direct);
          GameObject* owner = detail::OwnerObject(o);
          if constexpr (std::is_same_v<U, GameObject>) {
            return T(owner);
          } else if constexpr (std::is_same_v<U, Transform>) {
            return T(&owner->transform());
          } else {
            if (U* found = owner->GetComponent<U>()) return T(found);
            detail::FailCast(PortTypeOf<T>().name, "object '" + owner->Name() + "' without one");
          }
        }
      }
    } else if constexpr (std::is_same_v<T, float>) {
      if (const int* i = std::any_cast<int>(&value_)) return static_cast<float>(*i);
    } else if constexpr (std::is_enum_v<T>) {
      if (const int* i = std::any_cast<int>(&value_)) return static_cast<T>(*i);
    } else if constexpr (detail::IsVectorType<T>::value) {
      if (const GraphList* list = std::any_cast<GraphList>(&value_)) {
        T out;
        out.reserve(list->size());
        for (const GraphValue& element : *list) out.push_back(element.As<typename detail::IsVectorType<T>::Element>());
        return out;
      }
    }
    detail::FailCast(PortTypeOf<T>().name, TypeName());
  }
}

}  // namespace engine
