#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Application.h"
#include "engine/graph/GraphValue.h"

namespace engine {

/// A public operation of a component type that graphs may call (the CallOperation node): a
/// member function, called on a component of that type, or a static one (no target).
struct Operation {
  /// The component's registered (unqualified) type name.
  std::string component;
  std::string name;
  bool isStatic = false;
  /// Port keys of the arguments, in order ("arg0", "arg1", ... unless named at registration).
  std::vector<std::string> parameterNames;
  std::vector<const PortType*> parameterTypes;
  /// The zero value of scalar parameters (false, 0, "", ...); none for objects and others.
  std::vector<std::optional<GraphValue>> parameterDefaults;
  /// nullptr for operations that return nothing.
  const PortType* resultType = nullptr;
  /// The component of this type on an object, or nullptr.
  std::function<Component*(GameObject&)> findOn;
  /// The first live, active and enabled component of this type, or nullptr.
  std::function<Component*()> findFirst;
  /// Calls it; `target` is ignored by static operations. Throws what the operation throws, and
  /// InvalidCastError/NullReferenceError for arguments of the wrong type or missing objects.
  std::function<GraphValue(Component* target, const std::vector<GraphValue>& args)> invoke;
};

class OperationRegistry {
 public:
  static void Add(Operation operation);
  static const Operation* Find(std::string_view component, std::string_view name);
  /// Every operation of one component type, in registration order.
  static std::vector<const Operation*> Of(std::string_view component);
};

namespace detail {

template <class F>
struct CallableSignature;
template <class R, class... A>
struct CallableSignature<R (*)(A...)> {
  using Result = R;
  using Args = std::tuple<A...>;
  static constexpr bool member = false;
};
template <class R, class C, class... A>
struct CallableSignature<R (C::*)(A...)> : CallableSignature<R (*)(A...)> {
  using Class = C;
  static constexpr bool member = true;
};
template <class R, class C, class... A>
struct CallableSignature<R (C::*)(A...) const> : CallableSignature<R (*)(A...)> {
  using Class = C;
  static constexpr bool member = true;
};
/// Scene objects taken by reference or pointer travel as references.
template <class P>
using ParameterValue = std::conditional_t<
    (std::is_reference_v<P> || std::is_pointer_v<P>) &&
        SceneObjectType<std::remove_cvref_t<std::remove_pointer_t<std::remove_reference_t<P>>>>,
    Ref<std::remove_cvref_t<std::remove_pointer_t<std::remove_reference_t<P>>>>, std::remove_cvref_t<P>>;

template <class P>
decltype(auto) ArgumentFrom(const GraphValue& value, size_t index, const std::string& name) {
  using V = ParameterValue<P>;
  V converted;
  try {
    converted = value.As<V>();
  } catch (const std::exception& e) {
    throw InvalidCastError("argument '" + name + "': " + e.what());
  }
  if constexpr (IsRefType<V>::value) {
    if constexpr (std::is_pointer_v<P>) {
      return converted.Get();
    } else {
      if (!converted) throw NullReferenceError("argument '" + name + "' names no object");
      return *converted;
    }
  } else {
    (void)index;
    return converted;
  }
}

template <class V>
std::optional<GraphValue> ZeroValue() {
  if constexpr (std::is_arithmetic_v<V> || std::is_enum_v<V> || std::is_same_v<V, std::string> ||
                std::is_same_v<V, glm::vec2> || std::is_same_v<V, glm::vec3> || std::is_same_v<V, glm::vec4>)
    return GraphValue(V{});
  else
    return std::nullopt;
}

template <class R, class Call>
GraphValue ResultOf(Call&& call) {
  if constexpr (std::is_void_v<R>) {
    call();
    return {};
  } else if constexpr (std::is_reference_v<R> && std::is_base_of_v<Object, std::remove_cvref_t<R>>) {
    return GraphValue(&call());
  } else {
    return GraphValue(call());
  }
}

template <class R>
const PortType* ResultType() {
  if constexpr (std::is_void_v<R>) return nullptr;
  else return &PortTypeOf<ParameterValue<R>>();
}

template <class C, class Args, class F, size_t... I>
GraphValue InvokeWith(F& f, C* target, const std::vector<GraphValue>& args, const std::vector<std::string>& names,
                      std::index_sequence<I...>) {
  using R = decltype(std::invoke(f, *target, std::declval<std::tuple_element_t<I, Args>>()...));
  return ResultOf<R>([&]() -> decltype(auto) {
    return std::invoke(f, *target, ArgumentFrom<std::tuple_element_t<I, Args>>(args[I], I, names[I])...);
  });
}

template <class Args, class F, size_t... I>
GraphValue InvokeStatic(F& f, const std::vector<GraphValue>& args, const std::vector<std::string>& names,
                        std::index_sequence<I...>) {
  using R = decltype(std::invoke(f, std::declval<std::tuple_element_t<I, Args>>()...));
  return ResultOf<R>([&]() -> decltype(auto) {
    return std::invoke(f, ArgumentFrom<std::tuple_element_t<I, Args>>(args[I], I, names[I])...);
  });
}

template <class Tuple>
struct DropFirst;
template <>
struct DropFirst<std::tuple<>> {
  using Type = std::tuple<>;
};
template <class First, class... Rest>
struct DropFirst<std::tuple<First, Rest...>> {
  using Type = std::tuple<Rest...>;
};

template <class F>
auto SignatureOf() {
  if constexpr (std::is_member_function_pointer_v<F> || std::is_function_v<std::remove_pointer_t<F>>)
    return CallableSignature<F>{};
  else
    return CallableSignature<decltype(&F::operator())>{};
}

}  // namespace detail

/// Registers `operation` of component type C under `name`: a member function pointer of C, a
/// static function, or a callable whose first parameter is `C&` (for overloaded members and
/// property setters). `parameterNames` (optional) are the argument port keys.
template <class C, class F>
bool RegisterOperation(std::string_view qualifiedComponent, std::string name, F operation,
                       std::vector<std::string> parameterNames = {}) {
  using Sig = decltype(detail::SignatureOf<F>());
  using AllArgs = typename Sig::Args;
  constexpr bool isMemberPointer = std::is_member_function_pointer_v<F>;
  static constexpr bool takesTarget = [] {
    if constexpr (isMemberPointer) return true;
    else if constexpr (std::tuple_size_v<AllArgs> == 0) return false;
    else {
      using First = std::tuple_element_t<0, AllArgs>;
      return std::is_lvalue_reference_v<First> && std::is_same_v<std::remove_cvref_t<First>, C>;
    }
  }();
  using Args = std::conditional_t<takesTarget && !isMemberPointer, typename detail::DropFirst<AllArgs>::Type, AllArgs>;
  static constexpr size_t count = std::tuple_size_v<Args>;

  Operation op;
  op.component = detail::ShortTypeName(qualifiedComponent);
  op.name = std::move(name);
  op.isStatic = !takesTarget;
  for (size_t i = 0; i < count; ++i)
    op.parameterNames.push_back(i < parameterNames.size() ? parameterNames[i] : "arg" + std::to_string(i));
  [&]<size_t... I>(std::index_sequence<I...>) {
    (op.parameterTypes.push_back(&PortTypeOf<detail::ParameterValue<std::tuple_element_t<I, Args>>>()), ...);
    (op.parameterDefaults.push_back(detail::ZeroValue<detail::ParameterValue<std::tuple_element_t<I, Args>>>()), ...);
  }(std::make_index_sequence<count>{});
  op.findOn = [](GameObject& go) -> Component* { return dynamic_cast<Component*>(go.GetComponent<C>()); };
  op.findFirst = []() -> Component* { return dynamic_cast<Component*>(Application::Current().FindFirst<C>()); };
  std::vector<std::string> names = op.parameterNames;
  std::string label = op.component + "." + op.name;
  op.invoke = [operation, names, label](Component* target, const std::vector<GraphValue>& args) mutable -> GraphValue {
    if (args.size() != count) throw std::invalid_argument(label + " takes " + std::to_string(count) + " arguments");
    if constexpr (takesTarget) {
      C* self = dynamic_cast<C*>(target);
      if (!self) throw NullReferenceError("no " + label.substr(0, label.find('.')) + " to call " + label + " on");
      return detail::InvokeWith<C, Args>(operation, self, args, names, std::make_index_sequence<count>{});
    } else {
      (void)target;
      return detail::InvokeStatic<Args>(operation, args, names, std::make_index_sequence<count>{});
    }
  };
  op.resultType = detail::ResultType<typename Sig::Result>();
  OperationRegistry::Add(std::move(op));
  return true;
}

/// HERD_REGISTER_OPERATION(PuzzleManager, GameNext[, {"win"}]); registers the member (or static
/// member) function Type::Name as the operation "Name" of component type "Type".
#define HERD_REGISTER_OPERATION(Type, Name, ...)                                           \
  [[maybe_unused]] static const bool HERD_CONCAT(herdOperationRegistered_, __COUNTER__) = \
      ::engine::RegisterOperation<Type>(#Type, #Name, &Type::Name __VA_OPT__(, ) __VA_ARGS__)

/// HERD_REGISTER_OPERATION_AS(CameraFollowerCenter, OnlyPlayer, [](CameraFollowerCenter& c, bool v) { c.OnlyPlayer(v); });
/// for overloaded members and properties: the callable's first parameter is the component.
#define HERD_REGISTER_OPERATION_AS(Type, Name, ...)                                        \
  [[maybe_unused]] static const bool HERD_CONCAT(herdOperationRegistered_, __COUNTER__) = \
      ::engine::RegisterOperation<Type>(#Type, #Name, __VA_ARGS__)

}  // namespace engine
