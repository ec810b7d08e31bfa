#pragma once
#include <glm/glm.hpp>
#include <string>
#include <vector>

class LaneRunner;
class RunwayGenerator;

/// Checks that a laid runner level can be played: its runway never runs back over itself, and no
/// row of obstacles closes all three lanes. The designer tools, the content check and the tests
/// share them. Main thread only.
namespace RunnerLevelCheck {

/// [Units: world units] Ground kept clear between a stretch of runway and any earlier stretch.
constexpr float kLayoutMargin = 1.0f;
/// Places apart from which pieces must keep `kLayoutMargin` between them: closer pieces meet
/// edge to edge (a segment and its neighbours, the two beside a bend corner to corner).
constexpr int kLayoutGap = 3;

/// A stretch of the runway that lies on an earlier one: places in the chain that starts with the
/// start piece (0), goes on with the segments (1 to n) and ends with the end piece (n + 1).
struct Crossing {
  int later;
  int earlier;
};

/// Every pair of pieces at least `gap` places apart whose ground footprints (the bodies, grown
/// by half of `margin` on every side) overlap, in laying order of the later piece. With a gap of
/// 1 and no margin: decks that lie on each other anywhere in the chain.
std::vector<Crossing> Crossings(const RunwayGenerator& runway, float margin = kLayoutMargin,
                                int gap = kLayoutGap);

/// "segment 7", "the start piece" or "the end piece", for a place of the chain of `runway`.
std::string PlaceName(const RunwayGenerator& runway, int place);

/// One line per crossing: "segment 12 runs over segment 3".
std::vector<std::string> CrossingLines(const RunwayGenerator& runway, float margin = kLayoutMargin);

/// Whether a ground point (its y left out) lies on the body of a piece of `runway`, or within
/// `margin` of one.
bool OnRunway(const RunwayGenerator& runway, const glm::vec3& point, float margin);

/// One line per stretch along the centre path where every lane is blocked for `runner` (its
/// radius, its lanes) by the placed obstacles: "all three lanes are blocked at 41.5 to 42.3
/// along the runway (segment 9)". Empty without a centre path or obstacles. Samples every 0.1
/// along the path, at most a million times (a longer path is sampled more coarsely).
std::vector<std::string> BlockedRows(const LaneRunner& runner);

}  // namespace RunnerLevelCheck
