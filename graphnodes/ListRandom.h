#pragma once
#include "engine/graph/GraphNode.h"
#include "engine/Registry.h"

namespace engine {
class Flow;
}

/// Hands a graph one element of a list, picked with the platform random source each time "one"
/// is read. An empty list fails with std::out_of_range, a missing one with
/// engine::NullReferenceError.
class ListRandom : public engine::GraphNode {
 public:
  engine::ValueInput* list = nullptr;
  engine::ValueOutput* one = nullptr;

 protected:
  void Define() override;

 private:
  engine::GraphValue One(engine::Flow& flow);
};
