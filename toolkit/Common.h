#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AssetPackage.h"
#include "engine/Content.h"
#include "engine/Log.h"
#include "engine/image/Sprite.h"

#include "engine/Tween.h"
#include "toolkit/PelmorExtensions.h"
#include "toolkit/SeededRandom.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace Helper {

/// The game module's helpers. The shuffle and the seeded draw make a generator of their own on
/// every call. Main thread only.
class Common {
 public:
  /// The same shuffle as Pelmor::PelmorExtensions::Shuffle; `seed` has no default here.
  template <typename Array>
  static Array& ShuffleArray(Array& array, int seed, bool mix = false) {
    return Pelmor::PelmorExtensions::Shuffle(array, seed, mix);
  }

  /// min + (max - min) * next real of a generator made for this call: seeded with `seed` when it
  /// is 0 or more (so equal arguments always give the same number), from entropy when negative.
  /// The span is taken in single precision, scaled in double and narrowed back before `min` is
  /// added, as the authored content expects.
  static float RandomSeed(float min, float max, int seed = -1);

  /// Calls `callback` once, `duration` seconds later, exactly as CommonPelmor::Invoke (a timer
  /// tween of a private float cell); killing the returned tween cancels it.
  static engine::Tween Invoke(float duration, std::function<void()> callback);
  /// The same delayed call; `update` also runs on every step of the timer, before `callback` on
  /// the last one.
  static void Invoke(float duration, std::function<void()> update, std::function<void()> callback);

  // --- Platform folder and access text ------------------------------------------------------

  /// The platform folder inside the streaming-assets folder.
  static inline std::string _system = "Android";

  // --- Scene objects --------------------------------------------------------------------------

  /// The child named `childName` (a "/" path works too) of `parentTf`, else the first match in
  /// the subtrees of its children in index order, the direct children of each level looked at
  /// before any subtree is entered; nullptr when none matches. Inactive objects count.
  static engine::Transform* GetChild(engine::Transform& parentTf, std::string_view childName);
  /// Sets the layer of `obj` and of all its descendants, inactive ones included.
  static void SetLayer(engine::GameObject& obj, int layer);
  /// A sprite over the whole texture with its pivot at the centre.
  static engine::Sprite LoadSprite(std::shared_ptr<const engine::Image> texture);

  // --- Time -----------------------------------------------------------------------------------

  /// Whole seconds of `t` as "m:s" below an hour and "h:m:s" from one on, without leading zeros
  /// (65 gives "1:5", 3725 gives "1:2:5").
  static std::string SetTimer(float t);
  /// Milliseconds since 1970-01-01 00:00 UTC, rounded half to even, cut to the low 32 bits (it
  /// wraps about every 49.7 days).
  static int GetTimeStamp();
  static int GetTimeStamp(std::chrono::system_clock::time_point now);

  // --- Geometry -------------------------------------------------------------------------------

  /// The raw rotation (target.x, target.y, target.z, self.w), not normalised.
  static glm::quat V3ToQua(const glm::quat& self, const glm::vec3& target);
  /// (x, y) when y is not 0, otherwise (x, z).
  static glm::vec2 V3ToV2(const glm::vec3& position);
  /// (x, z).
  static glm::vec2 V3To2(const glm::vec3& pos);
  /// `start` moved `distance` towards `end`; `start` when the two are 0.00001 apart or closer.
  static glm::vec3 GetDistancePoint(const glm::vec3& start, const glm::vec3& end, float distance);
  /// x when |x| >= |y|, otherwise y.
  static float GetXY(const glm::vec3& diff);
  /// (s, s, s) with s = (max - min) * (index / maxNum) + min.
  static glm::vec3 ScaleTo(float min = 3, float max = 5, float index = 0, float maxNum = 10);
  /// Uniform angles in [0, x], [0, y], [0, z], drawn in that order from engine::Random.
  static glm::vec3 RandomRotate(float x = 360, float y = 360, float z = 360);
  /// `center` + (cos a, sin a) * radius, a = angle in degrees.
  static glm::vec2 AngleToPosition(const glm::vec2& center, float angle, float radius = 1);
  /// Away from zero: ceil for n > 0, floor otherwise.
  static float Rounding(float n);
  /// [Units: the screen's width] (wide * speedHand + 1) * x / screen width in pixels.
  static float TouchMoveDistance(float x, float wide, float speedHand);
  /// `center` + (uniform in [-w/2, w/2], 0, uniform in [-h/2, h/2]), x drawn first.
  static glm::vec3 RandomInCuboid(float w, float h, const glm::vec3& center = glm::vec3(0));
  /// The same over the transform's local scale x and z, around its position.
  static glm::vec3 RandomInCuboid(const engine::Transform& trans);

  // --- Seeded layouts -------------------------------------------------------------------------

  /// `size` points from (0, 0, 0): each step turns left or right by wide (+ up to randomNum) and
  /// goes forward by v/2..v, each draw from RandomSeed(a, b, seed). A seed of 0 or more gives the
  /// same draws every step (a straight line), a negative one fresh draws (a zigzag).
  static std::vector<glm::vec3> RandomLine(int size = 1, float wide = 1, float v = 1, float randomNum = 0, int seed = -1);
  /// `count` cells of a grid of floor(size / piece) columns and rows, drawn with `seed` (or its
  /// fallbacks, as RandomSeed): (piece.x / 2 + column, 0, piece.y / 2 + row); the cell numbers
  /// are not scaled by the piece size. Cells may repeat.
  static std::vector<glm::vec3> RandomGrid(const glm::vec2& size, const glm::vec2& piece, int count = 1,
                                           Pelmor::SeededRandom* seed = nullptr);
  /// The generator the generator-taking draws below use when given none, or null for none: the
  /// runner template sets it to its running level controller's `Rand`, so this class knows no
  /// level code.
  static inline Pelmor::SeededRandom* (*LevelGenerator)() = nullptr;
  /// The next integer in [min, max) of `rand`; without it of LevelGenerator's (the running runner
  /// level controller's `Rand`); without that of a generator seeded with 1319 made for this call
  /// (so such calls repeat themselves). Throws std::out_of_range when min > max.
  static int RandomSeed(int min, int max, Pelmor::SeededRandom* rand = nullptr);
  /// The same choice of generator; min + (max - min) * next real, the span in single precision.
  /// (No default generator: two-argument float calls take the seed form above.)
  static float RandomSeed(float min, float max, Pelmor::SeededRandom* rand);

  // --- Files, assets, collections ---------------------------------------------------------------

  /// As CommonPelmor::GetFiles.
  static std::vector<std::string> GetFiles(const std::string& sourceFolder, const std::string& filters,
                                           bool allSubfolders = true);
  /// Whether every key of `b` is a key of `a` with an equal value; false at the first that is
  /// missing or differs. An empty `b` gives true.
  template <class MapA, class MapB>
  static bool AllInDict(const MapA& a, const MapB& b) {
    for (const auto& [key, value] : b) {
      auto it = a.find(key);
      if (it == a.end() || !(it->second == value)) return false;
    }
    return true;
  }
  /// Every asset of the package at streaming assets / _system / `path` (the combined path is
  /// logged). A missing or broken package is one error line and no assets.
  static std::vector<engine::PackageAsset> GetAsset(const std::string& path);
  /// The package's assets whose type is exactly T, in package order; the package is read once,
  /// so repeated calls hand out the same objects.
  template <class T>
  static std::vector<std::shared_ptr<const T>> GetAsset(const std::string& path) {
    const std::string combined = StreamingAssetPath(path);
    engine::Log::Info("get assets: " + combined + " " + engine::detail::ShortTypeName(typeid(T).name()));
    auto package = LoadPackage(combined);
    if (!package) return {};
    engine::Log::Info(std::to_string((*package)->Assets().size()));
    auto typed = (*package)->template AssetsOf<T>();
    if (!typed) {
      engine::Log::Error(typed.Error());
      return {};
    }
    return *typed;
  }
  /// The settings assets (".json" files) under the content folder `path` and its subfolders, each
  /// looked up by its path relative to the content folder; an entry that does not read as a T
  /// is null (its error logged). A missing folder is one error line and an empty list.
  template <class T>
  static std::vector<std::shared_ptr<const T>> GetAssetByFile(const std::string& path) {
    std::vector<std::shared_ptr<const T>> found;
    for (const std::string& relative : ContentAssetFiles(path)) {
      try {
        found.push_back(engine::Content::Asset<T>(relative));
      } catch (const engine::ContentError& e) {
        engine::Log::Error(e.what());
        found.push_back(nullptr);
      }
    }
    return found;
  }

  // --- Editor-only template lookups: nothing in the game build ----------------------------------

  static std::vector<engine::TemplateRef> GetPrefab(const std::vector<std::string>& names) {
    (void)names;
    return {};
  }
  static std::optional<engine::TemplateRef> GetPrefab(std::string_view nameHas) {
    (void)nameHas;
    return std::nullopt;
  }

 private:
  /// An access text nothing sets.
  static inline std::string _token;
  static bool HasToken() { return !_token.empty(); }

  static std::string StreamingAssetPath(const std::string& path);
  static engine::Result<std::shared_ptr<const engine::AssetPackage>> LoadPackage(const std::string& combined);
  static std::vector<std::string> ContentAssetFiles(const std::string& path);
};

}  // namespace Helper
