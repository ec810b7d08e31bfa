/*
 * Keeps one list of node types per module and searches it linearly by exact name; adding a name
 * again overwrites its entry, so a module holds each name once.
 */
#include "engine/graph/NodeRegistry.h"

namespace engine {

NodeRegistry& NodeRegistry::Of(Module module) {
  static NodeRegistry registries[3];
  return registries[static_cast<int>(module)];
}

const NodeType* NodeRegistry::Lookup(std::string_view name) {
  for (Module m : {Module::Game, Module::Toolkit, Module::Engine})
    if (const NodeType* t = Of(m).Find(name)) return t;
  return nullptr;
}

void NodeRegistry::Add(NodeType type) {
  for (auto& t : types_)
    if (t.name == type.name) {
      // Assigning in place keeps the entry's address, so pointers handed out by Find stay valid.
      t = std::move(type);
      return;
    }
  types_.push_back(std::move(type));
}

const NodeType* NodeRegistry::Find(std::string_view name) const {
  for (const auto& t : types_)
    if (t.name == name) return &t;
  return nullptr;
}

}  // namespace engine
