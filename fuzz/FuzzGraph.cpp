// Feeds one node-graph file to the graph loader: any input must be read or refused with a
// ContentError, never crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/Errors.h"
#include "engine/Log.h"
#include "engine/graph/GraphAsset.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::ConsoleEnabled(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const engine::Json json = engine::Json::parse(data, data + size, nullptr, false);
  if (json.is_discarded()) return 0;
  try {
    engine::GraphAsset::Parse(json, "graphs/fuzz.json");
  } catch (const engine::ContentError&) {
  }
  return 0;
}
