#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

/// A set of the 32 layers, one bit each.
struct LayerMask {
  uint32_t value = 0;
  bool Contains(int layer) const { return (value >> (static_cast<unsigned>(layer) & 31u)) & 1u; }
  static LayerMask All() { return {0xFFFFFFFFu}; }
  static LayerMask Of(int layer) { return {1u << (static_cast<unsigned>(layer) & 31u)}; }
  bool operator==(const LayerMask&) const = default;
};

/// The layer name table. Built-in names: 0 "Default", 1 "TransparentFX", 2 "Ignore Raycast",
/// 4 "Water", 5 "UI"; the game names its own layers when the program starts (a static
/// initialiser calling SetName), before any content is read.
class Layers {
 public:
  /// The index of a named layer, or -1.
  static int Index(std::string_view name);
  /// The name of a layer, or "" when unnamed. [Limit: 0..31]
  static const std::string& Name(int layer);
  static void SetName(int layer, std::string name);
  /// The mask of the named layers; unknown names add nothing.
  static LayerMask MaskOf(std::initializer_list<std::string_view> names);
};

}  // namespace engine
