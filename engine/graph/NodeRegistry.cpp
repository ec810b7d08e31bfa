/*
 * Keeps node types in one registry per module: Add and Find work within one module, Lookup
 * searches across them.
 */
#include "engine/graph/NodeRegistry.h"

#include "engine/ModuleRegistries.h"

namespace engine {

namespace {
ModuleRegistries<NodeRegistry>& Registries() {
  // Built on first use, since registrations run during static initialisation.
  static ModuleRegistries<NodeRegistry> registries;
  return registries;
}
}  // namespace

NodeRegistry& NodeRegistry::Of(Module module) { return Registries().Of(module); }

const NodeType* NodeRegistry::Lookup(std::string_view name) {
  for (const auto& [module, registry] : Registries().TopDown())
    if (const NodeType* t = registry.Find(name)) return t;
  return nullptr;
}

void NodeRegistry::Add(NodeType type) {
  for (auto& t : types_)
    if (t.name == type.name) {
      // Overwrites in place, so pointers from Find see the new type.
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
