#pragma once
#include <glm/glm.hpp>
#include <optional>
#include <span>
#include <vector>

namespace engine {

/// The space a path lives in: all three axes, or flattened onto the xy or xz plane (the other
/// coordinate of every anchor is set to 0).
enum class PathSpace { XYZ = 0, XY = 1, XZ = 2 };

/// What a query past either end of the path does. Stop clamps to the end, Loop wraps round,
/// Reverse runs back and forth.
enum class EndOfPath { Stop, Loop, Reverse };

/// A chain of cubic Bezier segments through anchor points, with control points placed
/// automatically so the curve passes smoothly through every anchor.
///
/// Positions are in the coordinates the anchors were given in (world space, as the builders use
/// it). Queries by distance measure arc length from the first anchor; queries by time take a
/// fraction of the whole length, so equal steps of time are equal steps along the curve.
/// Coincident anchors make zero-length stretches that every query steps over: nothing returns
/// NaN, and a path of zero length reports its first anchor, the forward axis as tangent and the
/// rotated side axis as normal.
///
/// Normals: at a global normals angle of 0 the normal is the side direction Up × tangent
/// (the right hand of something travelling along a level path; Forward × tangent on the xy
/// plane); the angle turns it about the tangent, so 90 makes a level path's normal point up. In all three axes the normal is carried along the curve
/// without twist (a rotation-minimising frame; closed paths spread the remaining twist evenly so
/// the normal meets itself); on the planes it is worked out afresh at every point.
class BezierPath {
 public:
  /// [Limit: 0..1] How far control points reach towards the neighbouring anchors, as a fraction of
  /// the distance to them.
  static constexpr float kControlSpacing = 0.3f;

  /// A path through `anchors` in order, or nothing when there are fewer than two.
  static std::optional<BezierPath> FromAnchors(std::span<const glm::vec3> anchors, bool closed = false,
                                               PathSpace space = PathSpace::XYZ);

  bool Closed() const { return closed_; }
  PathSpace Space() const { return space_; }
  /// [Units: degrees] Turn of every normal about its tangent (see above).
  float GlobalNormalsAngle() const { return normalsAngle_; }
  void GlobalNormalsAngle(float degrees);

  /// Anchors as flattened into the path's space.
  const std::vector<glm::vec3>& Anchors() const { return anchors_; }
  size_t SegmentCount() const { return controls_.size() / 2; }
  /// The two control points of segment i (from anchor i towards anchor i + 1, wrapping when closed).
  std::pair<glm::vec3, glm::vec3> Controls(size_t segment) const;

  /// [Units: world units] Arc length from the start to anchor i (i == anchor count: the closing
  /// anchor of a closed path, which is its whole length).
  float AnchorDistance(size_t i) const { return cumulative_[i]; }
  /// [Units: world units] Arc length of the whole path.
  float Length() const { return cumulative_.back(); }

  glm::vec3 PointAtDistance(float distance, EndOfPath end = EndOfPath::Stop) const;
  glm::vec3 TangentAtDistance(float distance, EndOfPath end = EndOfPath::Stop) const;
  glm::vec3 NormalAtDistance(float distance, EndOfPath end = EndOfPath::Stop) const;
  /// [Limit: 0..1 within the path; outside it, `end` decides]
  glm::vec3 PointAtTime(float time, EndOfPath end = EndOfPath::Stop) const;
  glm::vec3 TangentAtTime(float time, EndOfPath end = EndOfPath::Stop) const;
  glm::vec3 NormalAtTime(float time, EndOfPath end = EndOfPath::Stop) const;

  /// Distance along the path of the point nearest to `point`.
  float ClosestDistance(const glm::vec3& point) const;

 private:
  struct Sample {
    float distance;  // arc length from the start
    float t;         // 0..SegmentCount(): segment index plus the parameter within it
    glm::vec3 point;
    glm::vec3 tangent;
    glm::vec3 normal;  // at angle 0; the global angle turns it on the way out
  };
  struct Where {
    size_t sample;  // the sample at or before the distance
    float blend;    // 0..1 towards the next sample
  };

  BezierPath() = default;
  void PlaceControls();
  void BuildSamples();
  void FrameNormals();
  float Wrap(float distance, EndOfPath end) const;
  Where Locate(float distance) const;
  glm::vec3 Evaluate(float t) const;
  glm::vec3 Turned(const glm::vec3& normal, const glm::vec3& tangent) const;

  std::vector<glm::vec3> anchors_;
  std::vector<glm::vec3> controls_;  // two per segment
  std::vector<Sample> samples_;
  std::vector<float> cumulative_{0.f};  // arc length at each anchor
  bool closed_ = false;
  PathSpace space_ = PathSpace::XYZ;
  float normalsAngle_ = 0;
};

}  // namespace engine
