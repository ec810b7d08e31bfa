#pragma once
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/Errors.h"
#include "engine/Registry.h"
#include "toolkit/StateBase.h"

namespace Pelmor {

/// State classes by class name, one registry per module, so a machine can find the class of
/// each of its states by name. Register in the state's .cpp:
///   HERD_REGISTER_STATE(AnimalStateWalking);
/// A namespaced class registers under its unqualified name. Registering a name again in the same
/// module replaces the earlier entry. Filled by static initialisers; read on the main thread.
class StateClasses {
 public:
  using Factory = std::function<std::unique_ptr<StateBase>()>;
  /// Enumerator names with no value, in value order (PelmorExtensions::ToDictionary).
  using NameTable = std::vector<std::pair<std::string, std::nullptr_t>>;

  static void Add(engine::Module module, std::string_view qualifiedName, Factory make);
  /// The factory registered under exactly `name` (case-sensitive) in `module`, or nullptr.
  static const Factory* Find(engine::Module module, std::string_view name);
  static std::vector<std::string> Names(engine::Module module);
  /// The modules above `module` that registered a class, lowest first: the modules of a game
  /// built on the toolkit (engine::OwnModule).
  static std::vector<engine::Module> ModulesAbove(engine::Module module);

  /// The module a machine's second lookup pass searches: it asks for the module named
  /// "com.pelmor"; no module bears that name, so the failure goes to the console (std::clog,
  /// once per run) and the game module is used.
  static engine::Module LoadCheck();
  /// The module of that name ("engine", "com.Pelmor.tools", "game"), if there is one.
  static std::optional<engine::Module> ModuleNamed(std::string_view name);

  template <class T>
  static bool Register(engine::Module module, std::string_view qualifiedName) {
    static_assert(std::is_base_of_v<StateBase, T>, "a state class derives from StateBase");
    static_assert(std::is_default_constructible_v<T>, "a state class needs a no-argument constructor");
    Add(module, qualifiedName, [] { return std::unique_ptr<StateBase>(new T()); });
    return true;
  }
};

}  // namespace Pelmor

/// HERD_REGISTER_STATE(AnimalStateWalking); registers in the module of the file (see
/// HERD_THIS_MODULE).
#define HERD_REGISTER_STATE(Type)                                                \
  [[maybe_unused]] static const bool HERD_CONCAT(herdStateRegistered_, __LINE__) = \
      ::Pelmor::StateClasses::Register<Type>(HERD_THIS_MODULE, #Type)
