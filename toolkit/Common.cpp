/*
 * Collects the game's static helpers for delayed calls, scene objects, time, geometry, random
 * layouts and asset files. Random draws come from three places: engine::Random, a generator built
 * from an integer seed for a single draw, or a SeededRandom passed by pointer, which falls back to
 * the level's generator and then to a fixed seed. Only a generator that lives across calls gives a
 * sequence of differing draws under a fixed seed. The asset helpers log a failure and return an
 * empty list, so callers see errors only in the log.
 */
#include "toolkit/Common.h"

#include <cmath>
#include <optional>

#include "engine/Application.h"
#include "engine/FileGlob.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Transform.h"

#include "toolkit/CommonPelmor.h"
#include "toolkit/SeededRandom.h"

namespace Helper {

// Builds a new generator on each call, so the same seed of 0 or more gives the same fraction of
// the span every time; a negative seed selects the default-constructed generator. The product is
// formed in double and narrowed before `min` is added, and another order could change the last
// bits of seeded results.
float Common::RandomSeed(float min, float max, int seed) {
  Pelmor::SeededRandom rand = seed < 0 ? Pelmor::SeededRandom() : Pelmor::SeededRandom(seed);
  const float span = max - min;
  return static_cast<float>(static_cast<double>(span) * rand.NextDouble()) + min;
}

engine::Tween Common::Invoke(float duration, std::function<void()> callback) {
  return CommonPelmor::Invoke(duration, std::move(callback));
}

// Unlike the overload above, this one does not hand the tween back, so the caller has no handle to
// stop it with.
void Common::Invoke(float duration, std::function<void()> update, std::function<void()> callback) {
  CommonPelmor::Invoke(duration, std::move(callback)).OnUpdate(std::move(update));
}

// --- Scene objects ------------------------------------------------------------------------------

engine::Transform* Common::GetChild(engine::Transform& parentTf, std::string_view childName) {
  // Each level tries its direct children first, then searches child by child in depth. A deep
  // match under the first child therefore wins over a shallower one under the second.
  if (engine::Transform* direct = parentTf.Find(childName)) return direct;
  for (size_t i = 0; i < parentTf.ChildCount(); ++i)
    if (engine::Transform* deeper = GetChild(parentTf.GetChild(i), childName)) return deeper;
  return nullptr;
}

void Common::SetLayer(engine::GameObject& obj, int layer) {
  obj.Layer(layer);
  engine::Transform& t = obj.transform();
  for (size_t i = 0; i < t.ChildCount(); ++i) SetLayer(t.GetChild(i).gameObject(), layer);
}

engine::Sprite Common::LoadSprite(std::shared_ptr<const engine::Image> texture) {
  return engine::Sprite::Whole(std::move(texture));
}

// --- Time ---------------------------------------------------------------------------------------

std::string Common::SetTimer(float t) {
  // Drops the fraction and pads nothing: 65.9 gives "1:5" and 3661 gives "1:1:1". Hours appear
  // only from 3600 seconds on.
  const long long s = static_cast<long long>(t);
  const long long m = (s / 60) % 60, r = s % 60, h = s / 3600;
  if (s < 3600) return std::to_string(m) + ":" + std::to_string(r);
  return std::to_string(h) + ":" + std::to_string(m) + ":" + std::to_string(r);
}

int Common::GetTimeStamp() { return GetTimeStamp(std::chrono::system_clock::now()); }

int Common::GetTimeStamp(std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  const auto us = duration_cast<microseconds>(now.time_since_epoch()).count();
  long long ms = us / 1000;
  const long long rest = us % 1000;
  // Rounds to the nearest millisecond, with ties going to the even one: 1500 us gives 2 and 2500
  // us gives 2 as well.
  if (rest > 500 || (rest == 500 && ms % 2 != 0)) ++ms;
  // Keeps the low 32 bits and reads them as signed. The stamp wraps about every 49.7 days and can
  // be negative, so a larger value does not always mean a later time.
  return static_cast<int>(static_cast<uint32_t>(static_cast<unsigned long long>(ms)));
}

// --- Geometry -----------------------------------------------------------------------------------

glm::quat Common::V3ToQua(const glm::quat& self, const glm::vec3& target) {
  // Copies the raw components and keeps w from `self`; nothing is converted from angles or
  // normalized. Assigning by name also avoids relying on the argument order of glm's constructor,
  // which takes w first.
  glm::quat q;
  q.x = target.x;
  q.y = target.y;
  q.z = target.z;
  q.w = self.w;
  return q;
}

glm::vec2 Common::V3ToV2(const glm::vec3& position) { return Pelmor::PelmorExtensions::ToV2YZ(position); }

glm::vec2 Common::V3To2(const glm::vec3& pos) { return glm::vec2(pos.x, pos.z); }

glm::vec3 Common::GetDistancePoint(const glm::vec3& start, const glm::vec3& end, float distance) {
  const glm::vec3 d = end - start;
  const float m = glm::length(d);
  // Guards the division when both points coincide, in which case `start` is returned. The distance
  // is not clamped: from 0 towards 4 on the x axis, a distance of 6 lands at 6, and a negative one
  // goes the other way.
  if (m > 0.00001f) return start + d / m * distance;
  return start;
}

// Returns the larger component with its sign, and x on a tie: (-3, 3) gives -3. z is ignored.
float Common::GetXY(const glm::vec3& diff) { return std::abs(diff.x) >= std::abs(diff.y) ? diff.x : diff.y; }

glm::vec3 Common::ScaleTo(float min, float max, float index, float maxNum) {
  // Linear from `min` at index 0 to `max` at index `maxNum`, the same on all three axes: 1 to 2 at
  // index 3 of 4 gives 1.75. There is no clamping, and `maxNum` must not be 0.
  return glm::vec3((max - min) * (index / maxNum) + min);
}

glm::vec3 Common::RandomRotate(float x, float y, float z) {
  // Drawn into named locals because C++ leaves the evaluation order of call arguments open; this
  // fixes the draws to x, y, z.
  const float a = engine::Random::Range(0.0f, x);
  const float b = engine::Random::Range(0.0f, y);
  const float c = engine::Random::Range(0.0f, z);
  return glm::vec3(a, b, c);
}

glm::vec2 Common::AngleToPosition(const glm::vec2& center, float angle, float radius) {
  // Degrees to radians, measured from the positive x axis towards positive y: 90 degrees at radius
  // 2 around (1, 1) gives about (1, 3).
  const float a = angle * 3.1415927f / 180.0f;
  return center + glm::vec2(std::cos(a), std::sin(a)) * radius;
}

// Rounds away from zero, not to the nearest: 1.2 gives 2, -1.2 gives -2, and 0 stays 0.
float Common::Rounding(float n) { return n > 0 ? std::ceil(n) : std::floor(n); }

float Common::TouchMoveDistance(float x, float wide, float speedHand) {
  const float width = static_cast<float>(engine::Application::Current().ScreenSize().x);
  // The drag counts as a share of the current screen width. With a width of 1000, x = 100, wide =
  // 4 and speedHand = 2, the result is 9 * 0.1 = 0.9.
  return (wide * speedHand + 1) * (x / width);
}

glm::vec3 Common::RandomInCuboid(float w, float h, const glm::vec3& center) {
  const float x = engine::Random::Range(-w / 2, w / 2);
  const float z = engine::Random::Range(-h / 2, h / 2);
  return center + glm::vec3(x, 0, z);
}

glm::vec3 Common::RandomInCuboid(const engine::Transform& trans) {
  // Takes the extents from the local scale, so the scale of parents and the object's rotation do
  // not shape the area. The point keeps the object's own y.
  return RandomInCuboid(trans.LocalScale().x, trans.LocalScale().z, trans.Position());
}

// --- Seeded layouts -----------------------------------------------------------------------------

std::vector<glm::vec3> Common::RandomLine(int size, float wide, float v, float randomNum, int seed) {
  std::vector<glm::vec3> points;
  float x = 0, z = 0;
  for (int i = 0; i < size; ++i) {
    points.emplace_back(x, 0, z);
    // With a seed of 0 or more, each draw in this loop returns the same fraction f, so all steps
    // are equal. For f = 0.6, wide = 2, randomNum = 1 and v = 4, x grows by 2.6 and z by 3.2 per
    // point. The first point is always the origin.
    const float d = RandomSeed(0.0f, 1.0f, seed);
    const float r = randomNum > 0 ? RandomSeed(0.0f, randomNum, seed) : 0.0f;
    if (d > 0.5f) x = r + wide + x;
    else x = x - (r + wide);
    z = z + RandomSeed(v * 0.5f, v, seed);
  }
  return points;
}

std::vector<glm::vec3> Common::RandomGrid(const glm::vec2& size, const glm::vec2& piece, int count,
                                          Pelmor::SeededRandom* seed) {
  const int columns = static_cast<int>(std::floor(size.x / piece.x));
  const int rows = static_cast<int>(std::floor(size.y / piece.y));
  std::vector<glm::vec3> points;
  for (int i = 0; i < count; ++i) {
    // Column first, then row: swapping the two draws would change the layout a given generator
    // produces. Cells are drawn independently, so the same point can come up more than once.
    const int b = RandomSeed(0, columns, seed);
    const int d = RandomSeed(0, rows, seed);
    points.emplace_back(piece.x * 0.5f + static_cast<float>(b), 0, piece.y * 0.5f + static_cast<float>(d));
  }
  return points;
}

namespace {

/// The generator a generator-taking draw uses: the one given, the level's, or `fallback` (a fresh
/// one seeded with 1319).
Pelmor::SeededRandom& GeneratorFor(Pelmor::SeededRandom* rand, std::optional<Pelmor::SeededRandom>& fallback) {
  if (rand) return *rand;
  if (Common::LevelGenerator)
    if (Pelmor::SeededRandom* level = Common::LevelGenerator()) return *level;
  // Stored in the caller's optional, so the reference outlives this function. It lasts for one
  // draw only: without any other generator, repeated calls with the same range return the same
  // value.
  return fallback.emplace(1319);
}

}  // namespace

int Common::RandomSeed(int min, int max, Pelmor::SeededRandom* rand) {
  std::optional<Pelmor::SeededRandom> fallback;
  return GeneratorFor(rand, fallback).Next(min, max);
}

float Common::RandomSeed(float min, float max, Pelmor::SeededRandom* rand) {
  std::optional<Pelmor::SeededRandom> fallback;
  const float span = max - min;
  return static_cast<float>(static_cast<double>(span) * GeneratorFor(rand, fallback).NextDouble()) + min;
}

// --- Files and assets ---------------------------------------------------------------------------

std::vector<std::string> Common::GetFiles(const std::string& sourceFolder, const std::string& filters,
                                          bool allSubfolders) {
  return CommonPelmor::GetFiles(sourceFolder, filters, allSubfolders);
}

std::string Common::StreamingAssetPath(const std::string& path) {
  // std::filesystem's / operator discards the left side when the right one is absolute, so `path`
  // has to be relative to stay under the streaming folder.
  return (engine::Application::Current().StreamingAssetsDir() / _system / path).string();
}

engine::Result<std::shared_ptr<const engine::AssetPackage>> Common::LoadPackage(const std::string& combined) {
  auto package = engine::AssetPackage::Load(combined);
  // Logs here but still returns the failed result, so callers must test it before use and need not
  // log again.
  if (!package) engine::Log::Error(package.Error());
  return package;
}

std::vector<engine::PackageAsset> Common::GetAsset(const std::string& path) {
  const std::string combined = StreamingAssetPath(path);
  engine::Log::Info(combined);
  auto package = LoadPackage(combined);
  if (!package) return {};
  return (*package)->Assets();
}

std::vector<std::string> Common::ContentAssetFiles(const std::string& path) {
  const std::filesystem::path content = engine::Application::Current().ContentDir();
  auto files = engine::GlobFiles(content / path, "*", true);
  if (!files) {
    engine::Log::Error("GetAssetByFile: " + files.Error());
    return {};
  }
  std::vector<std::string> relative;
  for (const std::string& file : *files) {
    if (!file.ends_with(".json")) continue;
    // Relative to the content folder, not to `path`, and with forward slashes on every platform:
    // "levels" yields entries such as "levels/a.json". The suffix test above is case-sensitive.
    relative.push_back(std::filesystem::path(file).lexically_relative(content).generic_string());
  }
  return relative;
}

}  // namespace Helper
