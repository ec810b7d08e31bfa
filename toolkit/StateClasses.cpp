#include "toolkit/StateClasses.h"

#include <iostream>
#include <map>

#include "engine/ModuleRegistries.h"

namespace Pelmor {
namespace {

using Table = std::map<std::string, StateClasses::Factory, std::less<>>;

engine::ModuleRegistries<Table>& Tables() {
  static engine::ModuleRegistries<Table> tables;
  return tables;
}

Table& Of(engine::Module module) { return Tables().Of(module); }

}  // namespace

void StateClasses::Add(engine::Module module, std::string_view qualifiedName, Factory make) {
  Of(module)[engine::detail::ShortTypeName(qualifiedName)] = std::move(make);
}

const StateClasses::Factory* StateClasses::Find(engine::Module module, std::string_view name) {
  const Table& table = Of(module);
  auto it = table.find(name);
  return it == table.end() ? nullptr : &it->second;
}

std::vector<std::string> StateClasses::Names(engine::Module module) {
  std::vector<std::string> out;
  for (const auto& [name, make] : Of(module)) out.push_back(name);
  return out;
}

std::vector<engine::Module> StateClasses::ModulesAbove(engine::Module module) {
  std::vector<engine::Module> out;
  for (const auto& [value, table] : Tables().TopDown())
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
