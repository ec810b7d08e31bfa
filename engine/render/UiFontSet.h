#pragma once
#include <vector>

struct ImFont;

namespace engine {

/// The fonts the UI renderer baked, each at a few sizes; text picks the nearest size at or above
/// the asked one, so scaling only ever shrinks glyphs (sharper than enlarging).
struct UiFontSet {
  struct Baked {
    float Size;
    ImFont* Font;
  };
  std::vector<Baked> Regular;
  std::vector<Baked> Bold;
  bool TrueType = false;

  ImFont* Pick(float size, bool bold) const {
    const std::vector<Baked>& list = bold && !Bold.empty() ? Bold : Regular;
    if (list.empty()) return nullptr;
    for (const Baked& baked : list)
      if (baked.Size >= size) return baked.Font;
    return list.back().Font;
  }
};

}  // namespace engine
