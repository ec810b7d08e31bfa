/*
 * Keeps operations in one table under a joined key that Add and Find build alike; Of scans the
 * whole table by component instead.
 */
#include "engine/graph/Operations.h"

#include "engine/NameRegistry.h"

namespace engine {
namespace {
NameRegistry<Operation>& All() {
  // Function-local, so it exists before the first static registration uses it.
  static NameRegistry<Operation> operations;
  return operations;
}
// A component's registered name holds no '.', so the first one ends it.
std::string Key(std::string_view component, std::string_view name) {
  std::string key(component);
  key += '.';
  key += name;
  return key;
}
}  // namespace

void OperationRegistry::Add(Operation operation) {
  // Built first, because the next line moves the operation and its strings away.
  std::string key = Key(operation.component, operation.name);
  All().Add(std::move(key), std::move(operation));
}

const Operation* OperationRegistry::Find(std::string_view component, std::string_view name) {
  return All().Find(Key(component, name));
}

std::vector<const Operation*> OperationRegistry::Of(std::string_view component) {
  std::vector<const Operation*> out;
  All().ForEach([&](const std::string&, const Operation& op) {
    if (op.component == component) out.push_back(&op);
  });
  return out;
}

}  // namespace engine
