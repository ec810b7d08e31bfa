/*
 * Holds the type-dependent parts of graph values that need no template: naming, display text,
 * comparison, conversion to scene variables, default readers and the connection check. The
 * functions probe the std::any for exact types, which works because storing has already reduced
 * values to a few forms, such as enumerators to int and scene objects to Ref<Object>. A new stored
 * form therefore needs its own branch in each of the probing functions, or it takes their
 * fallback.
 */
#include "engine/graph/GraphValue.h"

#include <nlohmann/json.hpp>
#include <sstream>

namespace engine {
namespace detail {

// The game object test comes first, then components give their own type name; other objects are
// named after their dynamic type.
std::string ObjectTypeName(const Object& object) {
  if (dynamic_cast<const GameObject*>(&object)) return "GameObject";
  if (auto* c = dynamic_cast<const Component*>(&object)) return c->TypeName();
  return ShortTypeName(typeid(object).name());
}

// The names match those PortTypeOf gives its ports, so a failed cast reads evenly, as in "expected
// vector3, got string". A reference is named after the object it points to now.
std::string AnyTypeName(const std::any& value) {
  if (!value.has_value()) return "nothing";
  const std::type_info& t = value.type();
  if (t == typeid(bool)) return "bool";
  if (t == typeid(int)) return "int";
  if (t == typeid(float)) return "float";
  if (t == typeid(std::string)) return "string";
  if (t == typeid(glm::vec2)) return "vector2";
  if (t == typeid(glm::vec3)) return "vector3";
  if (t == typeid(glm::vec4)) return "vector4";
  if (t == typeid(GraphList)) return "list";
  if (t == typeid(Ref<Object>)) {
    const Object* o = std::any_cast<Ref<Object>>(value).Get();
    return o ? ObjectTypeName(*o) : "a destroyed object";
  }
  return ShortTypeName(t.name());
}

// Must throw on every path: GraphValue::As ends in this call and returns nothing after it.
void FailCast(const std::string& expected, const std::string& got) {
  throw InvalidCastError("expected " + expected + ", got " + got);
}

// A null pointer fails both casts and throws like any object that is neither a game object nor a
// component.
GameObject* OwnerObject(Object* object) {
  if (auto* go = dynamic_cast<GameObject*>(object)) return go;
  if (auto* c = dynamic_cast<Component*>(object)) return &c->gameObject();
  throw InvalidCastError("not a scene object");
}

GraphValue ReadAnyDefault(const Json& j, LoadContext& ctx) {
  if (j.is_null()) return {};
  Value v;
  if (!ReadPlainValue(j, v, ctx)) FailType(j, ctx, "a boolean, number, string, 3-vector or null");
  return v;
}

// A single static object per type, because ports keep a pointer to their PortType.
const PortType& AnyPortType() {
  static const PortType type{"any", PortKind::Any, typeid(GraphValue), &ReadAnyDefault};
  return type;
}

const PortType& ListPortType() {
  static const PortType type{"list", PortKind::List, typeid(GraphList), [](const Json& j, LoadContext& ctx) {
                               if (!j.is_array()) FailType(j, ctx, "an array");
                               GraphList list;
                               for (size_t i = 0; i < j.size(); ++i) {
                                 // Adds the index to the place named in errors while this element
                                 // is read. A null element is kept as an empty value, so the list
                                 // has as many elements as the array.
                                 auto guard = ctx.Index(i);
                                 list.push_back(ReadAnyDefault(j[i], ctx));
                               }
                               return GraphValue(std::move(list));
                             }};
  return type;
}

}  // namespace detail

GraphValue::GraphValue(const Value& value) {
  std::visit(
      [this](const auto& v) {
        // An empty variable must leave the std::any unset; storing the monostate would make
        // Empty() return false.
        if constexpr (!std::is_same_v<std::decay_t<decltype(v)>, std::monostate>) value_ = v;
      },
      value);
}

std::string GraphValue::TypeName() const { return detail::AnyTypeName(value_); }

std::string GraphValue::ToText() const {
  if (!value_.has_value()) return "";
  if (auto* s = std::any_cast<std::string>(&value_)) return *s;
  if (auto* b = std::any_cast<bool>(&value_)) return *b ? "True" : "False";
  if (auto* i = std::any_cast<int>(&value_)) return std::to_string(*i);
  std::ostringstream out;
  if (auto* f = std::any_cast<float>(&value_)) {
    // Default stream formatting keeps six significant digits, so 1234567.0f becomes "1.23457e+06".
    out << *f;
  } else if (auto* v = std::any_cast<glm::vec3>(&value_)) {
    out << "(" << v->x << ", " << v->y << ", " << v->z << ")";
  } else if (auto* v2 = std::any_cast<glm::vec2>(&value_)) {
    out << "(" << v2->x << ", " << v2->y << ")";
  } else if (auto* r = std::any_cast<Ref<Object>>(&value_)) {
    return r->Get() ? r->Get()->Name() : "";
  } else if (auto* list = std::any_cast<GraphList>(&value_)) {
    // Elements are joined without brackets, so nesting is lost: 1 followed by a list of 2 and 3
    // gives "1, 2, 3".
    for (size_t i = 0; i < list->size(); ++i) out << (i ? ", " : "") << (*list)[i].ToText();
  } else {
    return TypeName();
  }
  return out.str();
}

std::optional<Value> GraphValue::ToVariable() const {
  // Nothing is a valid variable value, so it returns an empty Value; nullopt is kept for types
  // such as vector2, lists and object references.
  if (!value_.has_value()) return Value{};
  if (auto* b = std::any_cast<bool>(&value_)) return Value(*b);
  if (auto* i = std::any_cast<int>(&value_)) return Value(*i);
  if (auto* f = std::any_cast<float>(&value_)) return Value(*f);
  if (auto* s = std::any_cast<std::string>(&value_)) return Value(*s);
  if (auto* v = std::any_cast<glm::vec3>(&value_)) return Value(*v);
  return std::nullopt;
}

// Gives nullptr alike for an empty value, a value that is no reference and a destroyed object.
Object* GraphValue::ObjectValue() const {
  auto* r = std::any_cast<Ref<Object>>(&value_);
  return r ? r->Get() : nullptr;
}

bool GraphValue::operator==(const GraphValue& other) const {
  if (Empty() || other.Empty()) return Empty() && other.Empty();
  // No widening here: int 1 and float 1.0 are unequal although an int reads as a float. The test
  // also ensures the casts of the other value below cannot throw.
  if (value_.type() != other.value_.type()) return false;
  if (auto* a = std::any_cast<bool>(&value_)) return *a == std::any_cast<bool>(other.value_);
  if (auto* a = std::any_cast<int>(&value_)) return *a == std::any_cast<int>(other.value_);
  if (auto* a = std::any_cast<float>(&value_)) return *a == std::any_cast<float>(other.value_);
  if (auto* a = std::any_cast<std::string>(&value_)) return *a == std::any_cast<std::string>(other.value_);
  if (auto* a = std::any_cast<glm::vec2>(&value_)) return *a == std::any_cast<glm::vec2>(other.value_);
  if (auto* a = std::any_cast<glm::vec3>(&value_)) return *a == std::any_cast<glm::vec3>(other.value_);
  if (auto* a = std::any_cast<glm::vec4>(&value_)) return *a == std::any_cast<glm::vec4>(other.value_);
  if (auto* a = std::any_cast<Ref<Object>>(&value_)) return *a == std::any_cast<Ref<Object>>(other.value_);
  if (auto* a = std::any_cast<GraphList>(&value_)) return *a == std::any_cast<GraphList>(other.value_);
  // Stored types without a branch above, such as a shared_ptr, compare unequal even to themselves.
  return false;
}

bool CanConnect(const PortType& from, const PortType& to) {
  // Passes at load whatever the other side is; a mismatch then shows only when the value is read.
  if (from.kind == PortKind::Any || to.kind == PortKind::Any) return true;
  // One way only: a Float output into an Int input falls through to the kind test and is refused.
  if (from.kind == PortKind::Int && to.kind == PortKind::Float) return true;
  if (from.kind != to.kind) return false;
  switch (from.kind) {
    case PortKind::Vector:
    // These kinds cover several C++ types, so vector2 into vector3 is refused here. Enum ports
    // have kind Int and so connect to int ports and to each other.
    case PortKind::Other: return from.type == to.type;
    default: return true;
  }
}

}  // namespace engine
