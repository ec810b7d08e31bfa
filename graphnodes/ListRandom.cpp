/*
 * Answers a value output by reading a list input and drawing an index into it. Nothing is kept
 * between reads, so two reads in one flow can give different elements.
 */
#include "graphnodes/ListRandom.h"

#include <stdexcept>
#include <string>

#include "engine/Random.h"
#include "engine/graph/Flow.h"
#include "engine/graph/NodeRegistry.h"

HERD_REGISTER_NODE(ListRandom, engine::NodeLabels{"Pelmor", "List", ""});

void ListRandom::Define() {
  list = &AddValueInput<engine::GraphList>("list");
  one = &AddValueOutput<engine::GraphValue>("one", [this](engine::Flow& flow) { return One(flow); });
}

engine::GraphValue ListRandom::One(engine::Flow& flow) {
  const engine::GraphList items = flow.GetValue<engine::GraphList>(*list);
  const int i = engine::Random::Range(0, static_cast<int>(items.size()));
  // With an empty list the size is 0, so whatever index was drawn fails one of the two tests and
  // the element access is not reached.
  if (i < 0 || i >= static_cast<int>(items.size()))
    throw std::out_of_range("ListRandom: index " + std::to_string(i) + " is outside a list of " +
                            std::to_string(items.size()));
  return items[static_cast<size_t>(i)];
}
