#pragma once
#include <cstddef>
#include <functional>
#include <glm/glm.hpp>
#include <string_view>
#include <vector>

#include "engine/Content.h"

#include "engine/Routine.h"
#include "engine/Tween.h"

namespace engine {
class Camera;
}

/// The toolkit's general static class. Main thread only: its caches are unsynchronised.
class CommonPelmor {
 public:
  // --- Timing and camera ----------------------------------------------------------------------

  /// The main camera (the camera tagged "MainCamera"), cached; looked up again when the cached
  /// one is missing or destroyed. nullptr when the loaded scenes have none.
  static engine::Camera* Camera();

  /// [Limit: durations] How many distinct durations GetWait keeps for the whole program.
  static constexpr size_t kMaxCachedWaits = 256;
  /// [Limit: waits] How many waits past that limit stay valid at once.
  static constexpr size_t kSpareWaits = 8;

  /// The shared wait of `time` seconds: one object per distinct float value, created on first
  /// request and kept for the whole program. Keys compare as floats: 0.5 twice gives the
  /// identical object. Once kMaxCachedWaits durations are kept, a new one gets a spare wait that
  /// stays valid for kSpareWaits further such requests (a routine reads its wait when it yields
  /// it), so memory stays bounded. Random durations should yield their own
  /// engine::WaitForSeconds instead: they would fill the cache with values never asked again.
  static const engine::WaitForSeconds& GetWait(float time);
  /// The distinct durations GetWait keeps.
  static size_t CachedWaitCount();

  /// Calls `callback` once, `duration` seconds later on the tween clock: a float tween of a
  /// private cell from 0 to 1 with `callback` as its completion. Killing the returned tween, or
  /// anything that kills all tweens, cancels the call. The timer is tied to no object: a caller
  /// whose callback uses a scene object ties it with `Target(object)`, so that it stops silently
  /// once the object is gone (a scene load that does not kill all tweens, say).
  static engine::Tween Invoke(float duration, std::function<void()> callback);

  // --- Navigation -----------------------------------------------------------------------------

  /// A random point built from the walkable surface's triangulation: three consecutive entries
  /// of the index list from a random position (so they may span neighbouring triangles), then
  /// lerp(lerp(first, second, u), third, w) with u, w random values in [0, 1] (engine::Random).
  /// The zero vector when the surface has fewer than three indices.
  static glm::vec3 RandomNavMeshPosition();

  // --- Editing-time search ----------------------------------------------------------------------

  /// The templates under `folder` of the content folder (sub-folders included) whose root
  /// object's name contains `nameHas`, in natural order of their content paths ("Level 2"
  /// before "Level 10"), so a search gives the same order on every machine. Each match is read
  /// and checked as a template; a broken file throws its engine::ContentError. A missing folder
  /// gives none. For the designer tools; the game never searches.
  static std::vector<engine::TemplateRef> GetPrefab(std::string_view nameHas, std::string_view folder = "templates");
};
