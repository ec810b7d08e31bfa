#pragma once
#include <functional>
#include <map>

#include "engine/Registry.h"

namespace engine {

/// One registry per module, made on first use, walked from the highest module down (the order
/// lookups by name take). Any module value is allowed, a game's own ones included.
template <class Registry>
class ModuleRegistries {
 public:
  Registry& Of(Module module) { return byModule_[static_cast<int>(module)]; }
  /// The registries made so far, highest module first.
  const std::map<int, Registry, std::greater<>>& TopDown() const { return byModule_; }

 private:
  std::map<int, Registry, std::greater<>> byModule_;
};

}  // namespace engine
