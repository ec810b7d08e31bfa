#pragma once
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Content.h"
#include "engine/Ref.h"
#include "engine/Registry.h"

namespace engine {
class PathHolder;
}

/// The runway of a runner level: how many segments, and the seed of their choice.
struct Runway {
  /// [Limit: segments] The longest runway content or a tool may ask for: each segment is a
  /// scene object with its obstacles.
  static constexpr int kMaxLength = 2000;
  int length = 0;
  int seed = 0;
  static void Describe(engine::FieldList<Runway>& f);
};

/// One authored segment kind.
struct RunwayItem {
  /// The segment template (see RunwayGenerator for its layout).
  engine::TemplateRef obj;
  /// Authored footprint, entry and exit points; kept for designers, not read.
  glm::vec2 size{0};
  glm::vec3 startPoint{0};
  glm::vec3 endPoint{0};
  /// [Units: degrees] The turn this segment adds to every segment after it (Euler x, y, z); y is
  /// the left/right turn.
  glm::vec3 rotation{0};
  static void Describe(engine::FieldList<RunwayItem>& f);
};

/// The lane markers of one laid segment, each in hierarchy order (parents before children).
struct Points {
  std::vector<engine::Ref<engine::GameObject>> left;
  std::vector<engine::Ref<engine::GameObject>> right;
  std::vector<engine::Ref<engine::GameObject>> center;
};

/// Lays out a runner level's runway: segments picked from `allRunwayItems` by a generator seeded
/// with the runway's seed, each attached to the end of the one before it, scaled to
/// `runWayWide` and turned by the turns of the segments before it; after 270 degrees or more of
/// turning to one side the next three segments are the first item. The start and end pieces
/// frame the chain; with `buildPath` each lane gets a Bezier path through its markers.
///
/// Segment templates (and the two pieces): child 0 is the body, scaled to the width; children 1
/// to 5 have their local positions scaled by width / 30; direct children "start" and "end" mark
/// where the segment begins and ends; descendants "left", "center" and "right" (active ones, at
/// any depth) mark the lanes.
///
/// The pieces are scaled from the values they had when this generator first scaled them, so
/// every generation gives them the same size. An empty item list (with a length above 0), an
/// item without a template or a template without its markers is one error line naming it, and
/// nothing is laid. Main thread only.
class RunwayGenerator : public engine::Component {
 public:
  /// The last generator created.
  static inline engine::Ref<RunwayGenerator> instance;
  /// Name of the child that holds what a generation lays.
  static constexpr const char* kContainerName = "Generated Runway";

  /// [Units: world units] [Limit: > 0]
  float runWayWide = 7;
  /// The segment kinds; the first is the one forced after long turns.
  std::vector<RunwayItem> allRunwayItems;
  /// Pieces already in the scene, placed before and after the chain; optional.
  engine::Ref<engine::GameObject> runwayStart;
  engine::Ref<engine::GameObject> runwayEnd;
  bool buildPath = false;
  /// World position of the exit marker of the last segment laid.
  glm::vec3 Size{0};
  /// One record per laid segment, in laying order.
  std::vector<::Points> Points;

  /// Lays out `runway`. With `editor` the container is rebuilt from scratch; otherwise what it
  /// holds stays and the new segments are added (the scene's top level when there is none).
  RunwayGenerator& Generate(const Runway& runway, bool editor);

  /// The lane paths of the last generation with `buildPath`; nullptr before. A lane with fewer
  /// than two markers has a holder without a path.
  engine::PathHolder* PathLeftCreator() const { return pathLeftCreator.Get(); }
  engine::PathHolder* PathCenterCreator() const { return pathCenterCreator.Get(); }
  engine::PathHolder* PathRightCreator() const { return pathRightCreator.Get(); }
  const Runway& CurrentRunway() const { return currentRunway; }
  /// Items picked by the last generation, one per segment, and whether each was forced.
  const std::vector<int>& PickedItems() const { return pickedItems; }
  const std::vector<bool>& ForcedItems() const { return forcedItems; }
  /// [Units: world units] How far along the centre path the first centre marker of `segment`
  /// lies; -1 without a centre path or such a marker.
  float CenterDistanceOf(size_t segment) const;
  /// The segment whose first centre marker lies nearest to `along` on the centre path; -1
  /// without a centre path.
  int SegmentAt(float along) const;
  /// The segments laid by the last generation, in laying order.
  const std::vector<engine::Ref<engine::GameObject>>& Segments() const { return segments; }

  /// Where `me` must stand to begin where `before` ends: zero when `before` is absent, else the
  /// world position of `before`'s child "end" minus the local position of `me`'s child "start".
  glm::vec3 SetToPosition(const engine::GameObject* before, const engine::GameObject& me) const;
  static glm::vec3 CoordToPosition(const glm::vec3& start, const glm::vec3& startPoint) { return start - startPoint; }
  static glm::vec3 CoordToNext(const glm::vec3& my, const glm::vec3& end) { return my + end; }

  /// Scales a segment or piece to the width (body, then children 1 to 5).
  void ScaleTo(engine::GameObject& segment) const;

  static void Describe(engine::FieldList<RunwayGenerator>& f);

 protected:
  void OnCreate() override;

 private:
  /// A piece's scaled parts as authored, so scaling it again starts from the same values.
  struct Authored {
    engine::Ref<engine::GameObject> piece;
    glm::vec3 bodyScale{1};
    glm::vec3 bodyPosition{0};
    std::vector<glm::vec3> childPositions;
  };
  void ScalePiece(engine::GameObject& piece, Authored& authored) const;
  /// One error line naming the first item or template that cannot be laid, or "" when all can.
  std::string CheckItems(const Runway& runway) const;
  void BuildLanePaths(engine::GameObject* container);

  Runway currentRunway;
  engine::Ref<engine::PathHolder> pathLeftCreator;
  engine::Ref<engine::PathHolder> pathCenterCreator;
  engine::Ref<engine::PathHolder> pathRightCreator;
  Authored startAuthored;
  Authored endAuthored;
  std::vector<int> pickedItems;
  std::vector<bool> forcedItems;
  std::vector<engine::Ref<engine::GameObject>> segments;
  /// Per segment, the centre path's anchor of its first centre marker (-1 for none).
  std::vector<int> centerAnchors;
};
