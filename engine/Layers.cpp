/*
 * Maps layer names to bit positions by a linear search over one table of 32 strings, where an
 * empty string marks an unnamed layer.
 */
#include "engine/Layers.h"

#include <array>

namespace engine {
namespace {
std::array<std::string, 32>& Table() {
  static std::array<std::string, 32> names = [] {
    std::array<std::string, 32> n;
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    return n;
  }();
  return names;
}
}  // namespace

int Layers::Index(std::string_view name) {
  // Unnamed slots are empty strings, so an empty name would otherwise match slot 3.
  if (name.empty()) return -1;
  auto& t = Table();
  for (int i = 0; i < 32; ++i)
    if (t[i] == name) return i;
  return -1;
}

const std::string& Layers::Name(int layer) {
  static const std::string none;
  return layer >= 0 && layer < 32 ? Table()[layer] : none;
}

void Layers::SetName(int layer, std::string name) {
  if (layer >= 0 && layer < 32) Table()[layer] = std::move(name);
}

LayerMask Layers::MaskOf(std::initializer_list<std::string_view> names) {
  LayerMask mask;
  // Unknown names give -1, which must not reach the shift. "Water" and "UI" give 16 | 32 = 48.
  for (auto n : names)
    if (int i = Index(n); i >= 0) mask.value |= 1u << i;
  return mask;
}

}  // namespace engine
