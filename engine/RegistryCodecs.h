#pragma once
// Readers of field values from JSON; included by Registry.h.
#include <cstdint>
#include <limits>
#include <utility>
#include <nlohmann/json.hpp>

#include "engine/Variables.h"

namespace engine {

template <class Owner>
void FieldList<Owner>::Read(Owner& owner, const Json& object, LoadContext& ctx, std::string_view typeName) const {
  if (!object.is_object()) detail::FailType(object, ctx, form_ ? form_->expected.c_str() : "an object of fields");
  if (form_) {
    for (auto it = object.begin(); it != object.end(); ++it)
      if (!Find(it.key()))
        ctx.Recover([&] {
          auto guard = ctx.Key(it.key());
          ctx.Fail(detail::UnknownKey(*form_, it.key(), Names()));
        });
    for (const Entry& e : entries_) {
      auto found = object.find(e.name);
      if (found == object.end()) {
        if (e.missing) ctx.Recover([&] { FailMissing(e, owner, ctx); });
        continue;
      }
      ctx.Recover([&] {
        auto guard = ctx.Key(e.name);
        e.read(owner, *found, ctx);
      });
    }
    return;
  }
  // Each field on its own: one bad field does not hide the next.
  for (auto it = object.begin(); it != object.end(); ++it)
    ctx.Recover([&] {
      const Entry* entry = Find(it.key());
      auto guard = ctx.Key(it.key());
      if (!entry) ctx.Fail("unknown field '" + it.key() + "' of " + std::string(typeName));
      entry->read(owner, it.value(), ctx);
    });
  for (const Entry& e : entries_)
    if (e.missing && !object.contains(e.name)) ctx.Recover([&] { FailMissing(e, owner, ctx); });
}

template <class Owner>
void FieldList<Owner>::FailMissing(const Entry& e, const Owner& owner, LoadContext& ctx) const {
  if (e.missingAt == MissingAt::Record) ctx.Fail(e.missing(owner));
  auto guard = ctx.Key(e.name);
  ctx.Fail(e.missing(owner));
}

template <class T>
void ReadRecord(const Json& j, T& value, LoadContext& ctx, std::string_view typeName) {
  static const FieldList<T> fields = [] {
    FieldList<T> f;
    T::Describe(f);
    return f;
  }();
  fields.Read(value, j, ctx, typeName);
}

template <>
struct FieldCodec<bool> {
  static void Read(const Json& j, bool& v, LoadContext& ctx) {
    if (!j.is_boolean()) detail::FailType(j, ctx, "a boolean");
    v = j.get<bool>();
  }
};

namespace detail {
/// An integer of JSON that fits T, or a failure naming T's range: a value outside it would be
/// narrowed silently (4294967296 read as 0).
template <class T>
T ReadInteger(const Json& j, LoadContext& ctx) {
  if (!j.is_number_integer()) FailType(j, ctx, "an integer");
  using Limits = std::numeric_limits<T>;
  const bool fits = j.is_number_unsigned() ? std::in_range<T>(j.get<std::uint64_t>()) : std::in_range<T>(j.get<std::int64_t>());
  if (!fits)
    ctx.Fail("expected an integer from " + std::to_string(Limits::min()) + " to " + std::to_string(Limits::max()) +
             ", got " + j.dump());
  return j.is_number_unsigned() ? static_cast<T>(j.get<std::uint64_t>()) : static_cast<T>(j.get<std::int64_t>());
}

/// A finite number of JSON that fits a float: converting a larger double (1e39) is undefined.
float ReadFloat(const Json& j, LoadContext& ctx);
}  // namespace detail

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static void Read(const Json& j, T& v, LoadContext& ctx) { v = detail::ReadInteger<T>(j, ctx); }
};

template <>
struct FieldCodec<float> {
  static void Read(const Json& j, float& v, LoadContext& ctx) { v = detail::ReadFloat(j, ctx); }
};
template <>
struct FieldCodec<double> {
  static void Read(const Json& j, double& v, LoadContext& ctx) {
    if (!j.is_number()) detail::FailType(j, ctx, "a number");
    v = j.get<double>();
  }
};

template <>
struct FieldCodec<std::string> {
  static void Read(const Json& j, std::string& v, LoadContext& ctx) {
    if (!j.is_string()) detail::FailType(j, ctx, "a string");
    v = j.get<std::string>();
  }
};

template <int N, class V>
void ReadVector(const Json& j, V& v, LoadContext& ctx, int minCount, const char* expected) {
  if (!j.is_array() || int(j.size()) < minCount || int(j.size()) > N) detail::FailType(j, ctx, expected);
  for (int i = 0; i < int(j.size()); ++i) {
    if (!j[i].is_number()) detail::FailType(j, ctx, expected);
    auto guard = ctx.Index(static_cast<size_t>(i));
    v[i] = detail::ReadFloat(j[i], ctx);
  }
}

template <>
struct FieldCodec<glm::vec2> {
  static void Read(const Json& j, glm::vec2& v, LoadContext& ctx) { ReadVector<2>(j, v, ctx, 2, "an array of 2 numbers"); }
};
template <>
struct FieldCodec<glm::vec3> {
  static void Read(const Json& j, glm::vec3& v, LoadContext& ctx) { ReadVector<3>(j, v, ctx, 3, "an array of 3 numbers"); }
};

/// A plain value of a scene variable or a graph default: a boolean, an integer, a float, a string
/// or a 3-vector. Returns false for anything else, so the caller names what it accepts.
inline bool ReadPlainValue(const Json& j, Value& v, LoadContext& ctx) {
  if (j.is_boolean()) v = j.get<bool>();
  else if (j.is_number_integer()) v = detail::ReadInteger<int>(j, ctx);
  else if (j.is_number()) v = detail::ReadFloat(j, ctx);
  else if (j.is_string()) v = j.get<std::string>();
  else if (j.is_array() && j.size() == 3) {
    glm::vec3 vec;
    FieldCodec<glm::vec3>::Read(j, vec, ctx);
    v = vec;
  } else {
    return false;
  }
  return true;
}
/// Colours and 4-vectors: [r, g, b] (alpha 1) or [r, g, b, a].
template <>
struct FieldCodec<glm::vec4> {
  static void Read(const Json& j, glm::vec4& v, LoadContext& ctx) {
    v.w = 1;
    ReadVector<4>(j, v, ctx, 3, "an array of 3 or 4 numbers");
  }
};
template <>
struct FieldCodec<glm::ivec2> {
  static void Read(const Json& j, glm::ivec2& v, LoadContext& ctx) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number_integer() || !j[1].is_number_integer())
      detail::FailType(j, ctx, "an array of 2 integers");
    for (int i = 0; i < 2; ++i) {
      auto guard = ctx.Index(static_cast<size_t>(i));
      v[i] = detail::ReadInteger<int>(j[i], ctx);
    }
  }
};
/// Rotations are written as Euler angles in degrees, each within kMaxDegrees either way: a
/// larger angle is a typing slip, and floats lose the degree past it.
template <>
struct FieldCodec<glm::quat> {
  static constexpr double kMaxDegrees = 3600;
  static void Read(const Json& j, glm::quat& v, LoadContext& ctx);
};

template <>
struct FieldCodec<LayerMask> {
  /// An integer bit set (32 bits), or an array of layer names.
  static void Read(const Json& j, LayerMask& v, LoadContext& ctx);
};

namespace detail {
/// One entry of a list field, at its place.
template <class T>
void ReadListEntry(const Json& j, T& v, LoadContext& ctx) {
  if constexpr (ReferenceField<T>::value)
    if (j.is_null())
      ctx.Fail(std::string("expected ") + ReferenceField<T>::expected +
               ", got null (a list of references holds no empty entry)");
  FieldCodec<T>::Read(j, v, ctx);
}
}  // namespace detail

template <class T>
struct FieldCodec<std::vector<T>> {
  static void Read(const Json& j, std::vector<T>& v, LoadContext& ctx) {
    if (!j.is_array()) detail::FailType(j, ctx, "an array");
    v.clear();
    v.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      auto guard = ctx.Index(i);
      detail::ReadListEntry(j[i], v[i], ctx);
    }
  }
};

template <class T, size_t N>
struct FieldCodec<std::array<T, N>> {
  static void Read(const Json& j, std::array<T, N>& v, LoadContext& ctx) {
    if (!j.is_array() || j.size() != N) detail::FailType(j, ctx, ("an array of " + std::to_string(N)).c_str());
    for (size_t i = 0; i < N; ++i) {
      auto guard = ctx.Index(i);
      detail::ReadListEntry(j[i], v[i], ctx);
    }
  }
};

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires { EnumNames<E>::Names(); };

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static void Read(const Json& j, E& v, LoadContext& ctx) {
    if (j.is_number_integer()) {
      v = static_cast<E>(detail::ReadInteger<std::underlying_type_t<E>>(j, ctx));
      return;
    }
    if constexpr (NamedEnum<E>) {
      if (j.is_string()) {
        for (const auto& [name, value] : EnumNames<E>::Names())
          if (name == j.get<std::string>()) {
            v = value;
            return;
          }
        std::string names;
        for (const auto& [name, value] : EnumNames<E>::Names()) names += (names.empty() ? "" : ", ") + std::string(name);
        ctx.Fail("expected one of " + names + ", got \"" + j.get<std::string>() + "\"");
      }
      detail::FailType(j, ctx, "an enumerator name or an integer");
    } else {
      detail::FailType(j, ctx, "an integer");
    }
  }
};

/// A record type (with a static Describe).
template <class T>
struct FieldCodec<T, std::enable_if_t<Describable<T> && !std::is_base_of_v<Component, T>>> {
  static void Read(const Json& j, T& v, LoadContext& ctx) { ReadRecord(j, v, ctx, detail::ShortTypeName(typeid(T).name())); }
};

namespace detail {
/// Finds the object a reference field names and the T on it; fails with the field's location.
void* ResolveRef(LoadContext& ctx, const std::string& path, const std::string& where,
                 const std::function<void*(GameObject&)>& pick, const char* typeName);
void* PickGameObject(GameObject& go);
}  // namespace detail

template <class T>
struct ReferenceField<Ref<T>> : std::true_type {
  static constexpr const char* expected = "an object path string";
};

/// A reference to an object of the same file: the path of the object ("Arena/Floor"; in a
/// template, relative to its root, "" for the root itself), or null. For a component type,
/// the first such component on that object.
template <class T>
struct FieldCodec<Ref<T>> {
  static void Read(const Json& j, Ref<T>& v, LoadContext& ctx) {
    if (j.is_null()) {
      v = nullptr;
      return;
    }
    if (!j.is_string()) detail::FailType(j, ctx, "an object path string or null");
    std::string path = j.get<std::string>();
    std::string where = ctx.Where();
    Ref<T>* target = &v;
    ctx.fixups.push_back([&ctx, path, where, target] {
      void* found = detail::ResolveRef(ctx, path, where, [](GameObject& go) -> void* {
        if constexpr (std::is_same_v<T, GameObject>) return &go;
        else return go.GetComponent<T>();
      }, typeid(T).name());
      target->Reset(static_cast<T*>(found));
    });
  }
};

}  // namespace engine
