/*
 * Holds the process-wide list of operations graphs can call, keyed by component and name together.
 * The registration macros add to it from static initializers, so the list is a function-local
 * static, built on first use whatever order those run in.
 */
#include "engine/graph/Operations.h"

#include <deque>

namespace engine {
namespace {
// A deque keeps the addresses Find hands out stable while later registrations arrive.
std::deque<Operation>& All() {
  static std::deque<Operation> operations;
  return operations;
}
}  // namespace

void OperationRegistry::Add(Operation operation) {
  for (Operation& existing : All())
    if (existing.component == operation.component && existing.name == operation.name) {
      // Overwriting in place keeps both the address and the position that Of reports.
      existing = std::move(operation);
      return;
    }
  All().push_back(std::move(operation));
}

const Operation* OperationRegistry::Find(std::string_view component, std::string_view name) {
  for (const Operation& op : All())
    if (op.component == component && op.name == name) return &op;
  return nullptr;
}

std::vector<const Operation*> OperationRegistry::Of(std::string_view component) {
  std::vector<const Operation*> out;
  for (const Operation& op : All())
    if (op.component == component) out.push_back(&op);
  return out;
}

}  // namespace engine
