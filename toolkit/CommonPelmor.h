#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include <glm/glm.hpp>
#include <string_view>
#include <vector>

#include "engine/Content.h"

#include "engine/Routine.h"
#include "engine/Content.h"
#include "engine/Tween.h"

namespace engine {
class Camera;
class GameObject;
class UiRect;
}  // namespace engine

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

  // --- Pointer, files, clamps -----------------------------------------------------------------

  /// Whether the pointer is over at least one interface element: the elements catching the
  /// pointer at its position, front to back, go into `_results` and the position into
  /// `_eventDataCurrentPosition`, both made anew by every call. Without any interface, false and
  /// an empty list.
  static bool IsOverUi();
  /// The pointer position of the latest IsOverUi.
  static inline glm::vec2 _eventDataCurrentPosition{0};
  /// The elements the latest IsOverUi found, front to back.
  static inline std::vector<engine::UiRect*> _results;

  /// For each piece of `filters` split at "|" (empty pieces stay), the files of `sourceFolder`
  /// matching it, in the folder alone or with all subfolders; the listings one after another, so
  /// a file matching two pieces comes twice. A missing folder is one error line and no files.
  static std::vector<std::string> GetFiles(const std::string& sourceFolder, const std::string& filters,
                                           bool allSubfolders = true);
  /// `x` limited to [-|maxWide| / 2, |maxWide| / 2].
  static float MaxWide(float x, float maxWide = 1);

  // --- Editor-only: nothing in the game build (GetPrefab is below) ------------------------------

  template <class T>
  static std::vector<std::shared_ptr<const T>> GetAssets(std::string_view nameHas, std::string_view filter,
                                                         std::string_view folder = "Assets") {
    (void)nameHas, (void)filter, (void)folder;
    return {};
  }
  static void CreatePrefab(engine::GameObject& obj, std::string_view name, std::string_view folder) {
    (void)obj, (void)name, (void)folder;
  }
  static std::string GetSettingPath(std::string_view name) {
    (void)name;
    return {};
  }

  // --- Navigation -----------------------------------------------------------------------------

  /// A random point of the walkable surface: a random triangle of its triangulation, then
  /// lerp(lerp(first, second, u), third, w) with u, w random values in [0, 1] (engine::Random),
  /// which stays inside that triangle. The zero vector when the surface has no triangle.
  static glm::vec3 RandomNavMeshPosition();

  // --- Editing-time search ----------------------------------------------------------------------

  /// The templates under `folder` of the content folder (sub-folders included) whose root
  /// object's name contains `nameHas`, in natural order of their content paths ("Level 2"
  /// before "Level 10"), so a search gives the same order on every machine. Each match is read
  /// and checked as a template; a broken file throws its engine::ContentError. A missing folder
  /// gives none. For the designer tools; the game never searches.
  static std::vector<engine::TemplateRef> GetPrefab(std::string_view nameHas, std::string_view folder = "templates");
};
