/*
 * Keeps state factories in one registry per module and finds them by name. Adding and finding work
 * on a single module; the module queries tell a caller which registries to search, and in what
 * order.
 */
#include "toolkit/StateClasses.h"

#include <algorithm>
#include <iostream>

#include "engine/NameRegistry.h"

namespace Pelmor {
namespace {
using Registry = engine::ModuleRegistry<StateClasses::Factory>;
}  // namespace

void StateClasses::Add(engine::Module module, std::string_view qualifiedName, Factory make) {
  // Only the short name is the key, so same-named classes from two namespaces share one entry per
  // module, and the later registration wins.
  Registry::Of(module).Add(engine::detail::ShortTypeName(qualifiedName), std::move(make));
}

const StateClasses::Factory* StateClasses::Find(engine::Module module, std::string_view name) {
  return Registry::Of(module).Find(name);
}

std::vector<std::string> StateClasses::Names(engine::Module module) {
  std::vector<std::string> out = Registry::Of(module).Names();
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<engine::Module> StateClasses::ModulesAbove(engine::Module module) {
  std::vector<engine::Module> out;
  // Inserting at the front reverses the top-down walk, so the result runs lowest first.
  for (const auto& [value, table] : Registry::TopDown())
    if (value > static_cast<int>(module)) out.insert(out.begin(), static_cast<engine::Module>(value));
  return out;
}

std::optional<engine::Module> StateClasses::ModuleNamed(std::string_view name) {
  if (name == "engine") return engine::Module::Engine;
  if (name == "com.Pelmor.tools") return engine::Module::Toolkit;
  if (name == "game") return engine::Module::Game;
  return std::nullopt;
}

engine::Module StateClasses::LoadCheck() {
  constexpr std::string_view wanted = "com.pelmor";
  // Names must match exactly: "com.pelmor" is not "com.Pelmor.tools", so this gives nullopt and
  // control goes on to the fallback.
  if (auto module = ModuleNamed(wanted)) return *module;
  // Every machine asks; one console line per run is enough to tell why.
  static const bool told = [&] {
    std::clog << "Could not load module '" << wanted << "': no module of that name; using the game module\n";
    return true;
  }();
  (void)told;
  return engine::Module::Game;
}

}  // namespace Pelmor
