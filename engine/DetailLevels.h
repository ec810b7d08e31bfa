#pragma once
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Registry.h"

namespace engine {

class Camera;

/// One level of detail: the objects shown while it is picked.
struct DetailLevel {
  /// [Limit: 0..1] The level serves while the object's projected height, as a fraction of the
  /// screen height, is at or above this; below the last level's value the object is culled.
  float screenRelativeTransitionHeight = 0;
  /// [Limit: 0..1] Width of the cross-fade band, kept for renderers that fade.
  float fadeTransitionWidth = 0;
  /// Objects of this level (paths in the same file); an object may belong to several levels.
  std::vector<Ref<GameObject>> objects;

  static void Describe(FieldList<DetailLevel>& f);
};

/// Level-of-detail group. Levels run from the most detailed (0) down, with falling heights.
/// Until a renderer picks (PickAll, before it draws), level 0 is shown, so a run without a
/// window always keeps level 0.
class DetailLevels : public Component {
 public:
  /// [Units: m] Height of the object at scale 1, for its projected height.
  float size = 1;

  /// A copy of the levels; change it and hand it back with Levels(levels).
  std::vector<DetailLevel> Levels() const { return levels_; }
  /// Replaces the levels and shows the current level again (level 0 before any pick).
  void Levels(std::vector<DetailLevel> levels);
  int LevelCount() const { return int(levels_.size()); }
  /// The level shown, or LevelCount() when culled.
  int CurrentLevel() const { return current_; }

  /// The level for a projected height (fraction of the screen height): the first whose
  /// transition height it reaches, or LevelCount() when it is below all of them.
  int LevelFor(float screenRelativeHeight) const;
  /// Projected height of the object, seen through `camera`, as a fraction of the screen height.
  float ScreenRelativeHeight(const Camera& camera) const;
  /// Picks and shows the level for `camera`.
  void Pick(const Camera& camera);
  /// Shows `level` (clamped to 0..LevelCount()); LevelCount() hides every level's objects.
  void Show(int level);

  /// Picks the level of every active group from the main camera; with no main camera, level 0.
  static void PickAll();

  static void Describe(FieldList<DetailLevels>& f);

 protected:
  void OnCreate() override;

 private:
  std::vector<DetailLevel> levels_;
  int current_ = 0;
};

}  // namespace engine
