/*
 * Judges a laid runway from its geometry and its obstacles. Each piece is reduced to a flat
 * rectangle taken from its first child, and pairs of rectangles are tested for overlap;
 * `Crossings` and `OnRunway` share that test, and `CrossingLines` puts the crossings into words.
 * `BlockedRows` works apart from the footprints: it walks the centre path and asks the runner
 * whether each lane is blocked. Nothing is kept between calls, so each call judges the runway as
 * it stands then.
 */
#include "runner/RunnerLevelCheck.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "runner/LaneRunner.h"
#include "runner/RunwayGenerator.h"

namespace RunnerLevelCheck {
namespace {

/// A body's ground footprint: an oriented rectangle on the xz plane.
struct Footprint {
  glm::vec2 center;
  std::array<glm::vec2, 2> axes;
  glm::vec2 half;
  bool present = false;
};

// Takes child 0 as a body one unit wide before scaling, so half its world scale is its half size.
// A missing piece or one without children comes back with `present` false and no usable geometry:
// test that first. Height is dropped, so a deck that passes high above another still counts as
// lying on it.
Footprint FootprintOf(const engine::GameObject* piece, float grow) {
  Footprint f;
  if (!piece || piece->transform().ChildCount() == 0) return f;
  const engine::Transform& body = piece->transform().GetChild(0);
  const glm::vec3 p = body.Position();
  const glm::vec3 x = body.Rotation() * glm::vec3(1, 0, 0);
  const glm::vec3 z = body.Rotation() * glm::vec3(0, 0, 1);
  const glm::vec3 scale = glm::abs(body.LossyScale());
  f.center = {p.x, p.z};
  f.axes = {glm::vec2(x.x, x.z), glm::vec2(z.x, z.z)};
  // A body axis that points straight up has no direction on the ground. It becomes zero, as
  // normalizing it would divide by zero, and `Overlap` skips it.
  for (glm::vec2& a : f.axes) a = glm::dot(a, a) > 1e-8f ? glm::normalize(a) : glm::vec2(0);
  f.half = glm::vec2(scale.x, scale.z) * 0.5f + grow;
  f.present = true;
  return f;
}

// Half the length of the rectangle's shadow on `axis`, which must have unit length.
float Reach(const Footprint& f, glm::vec2 axis) {
  return f.half.x * std::abs(glm::dot(f.axes[0], axis)) + f.half.y * std::abs(glm::dot(f.axes[1], axis));
}

// Separating axes of two rectangles: overlap unless one of their four axes parts them. The
// touching edges of neighbours do not count: only a real overlap.
bool Overlap(const Footprint& a, const Footprint& b) {
  const glm::vec2 d = b.center - a.center;
  for (const Footprint* f : {&a, &b})
    for (const glm::vec2& axis : f->axes) {
      if (glm::dot(axis, axis) < 0.5f) continue;
      // Two aligned squares with half sizes of 3.5 and centres 7 apart give 7 >= 6.999, so they
      // count as parted.
      if (std::abs(glm::dot(d, axis)) >= Reach(a, axis) + Reach(b, axis) - 1e-3f) return false;
    }
  return true;
}

}  // namespace

std::vector<Crossing> Crossings(const RunwayGenerator& runway, float margin, int gap) {
  std::vector<Footprint> chain;
  chain.push_back(FootprintOf(runway.runwayStart.Get(), margin / 2));
  for (const auto& segment : runway.Segments()) chain.push_back(FootprintOf(segment.Get(), margin / 2));
  chain.push_back(FootprintOf(runway.runwayEnd.Get(), margin / 2));
  std::vector<Crossing> out;
  // Missing pieces keep their slot, so an index here is a place in the chain. With a gap of 3,
  // place 5 is held against places 0, 1 and 2; the floor of 1 keeps a piece from meeting itself.
  for (int later = 0; later < int(chain.size()); ++later)
    for (int earlier = 0; earlier + std::max(gap, 1) <= later; ++earlier)
      if (chain[size_t(later)].present && chain[size_t(earlier)].present &&
          Overlap(chain[size_t(later)], chain[size_t(earlier)]))
        out.push_back({later, earlier});
  return out;
}

bool OnRunway(const RunwayGenerator& runway, const glm::vec3& point, float margin) {
  Footprint dot;
  dot.center = {point.x, point.z};
  dot.axes = {glm::vec2(1, 0), glm::vec2(0, 1)};
  dot.half = glm::vec2(margin);
  dot.present = true;
  auto on = [&](const engine::GameObject* piece) {
    const Footprint f = FootprintOf(piece, 0);
    return f.present && Overlap(f, dot);
  };
  if (on(runway.runwayStart.Get()) || on(runway.runwayEnd.Get())) return true;
  for (const auto& segment : runway.Segments())
    if (on(segment.Get())) return true;
  return false;
}

std::string PlaceName(const RunwayGenerator& runway, int place) {
  if (place == 0) return "the start piece";
  if (place == int(runway.Segments().size()) + 1) return "the end piece";
  return "segment " + std::to_string(place - 1);
}

std::vector<std::string> CrossingLines(const RunwayGenerator& runway, float margin) {
  std::vector<std::string> lines;
  for (const Crossing& c : Crossings(runway, margin))
    lines.push_back(PlaceName(runway, c.later) + " runs over " + PlaceName(runway, c.earlier));
  return lines;
}

std::vector<std::string> BlockedRows(const LaneRunner& runner) {
  std::vector<std::string> lines;
  const float length = runner.PathLength();
  if (length <= 0 || !runner.obstacles || !runner.runway) return lines;
  // A runway placed far off (offsets are bounded, yet a level has many segments) makes a long
  // path: the samples are bounded instead, and the step grows.
  constexpr float kFineStep = 0.1f;
  constexpr int kMaxSamples = 1000000;
  // A length of 50 keeps the step of 0.1; a length of 200000 raises it to 0.2.
  const float step = std::max(kFineStep, length / float(kMaxSamples));
  // Negative means that no blocked stretch is open; distances start at 0, so the two cannot be
  // confused.
  float from = -1;
  auto close = [&](float to) {
    char text[160];
    std::snprintf(text, sizeof text, "all three lanes are blocked at %.1f to %.1f along the runway (segment %d)",
                  double(from), double(to), runner.runway->SegmentAt((from + to) / 2));
    lines.emplace_back(text);
    from = -1;
  };
  const int samples = static_cast<int>(length / step);
  for (int i = 0; i <= samples; ++i) {
    const float along = float(i) * step;
    bool all = true;
    for (int lane = -1; lane <= 1 && all; ++lane)
      all = runner.Blocked(along, float(lane) * runner.LaneWidth(), runner.radius);
    if (all && from < 0) from = along;
    // The stretch ended one sample back: blocked at 42.3 and free at 42.4 reports 42.3.
    if (!all && from >= 0) close(along - step);
  }
  // A stretch that is still open after the last sample runs to the end of the path.
  if (from >= 0) close(length);
  return lines;
}

}  // namespace RunnerLevelCheck
