/*
 * Fits a smooth cubic curve through anchor points and answers distance queries from a table of
 * samples. FromAnchors places the controls, samples the curve, then frames the normals; the order
 * matters because each step reads what the one before wrote. A query passes through Wrap, which
 * brings the distance into the path, and Locate, which finds the sample pair around it. Tangents
 * and normals are blended from that pair, while points are evaluated again on the curve itself.
 */
#include "engine/path/BezierPath.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

namespace engine {

namespace {

// Neighbouring segments share the sample at their joint, so 3 segments give 3 * 32 + 1 = 97
// samples.
constexpr int kStepsPerSegment = 32;
constexpr float kTiny = 1e-6f;
constexpr glm::vec3 kUp{0, 1, 0};
constexpr glm::vec3 kForward{0, 0, 1};
constexpr glm::vec3 kRight{1, 0, 0};

// Compares squared lengths, which saves a square root.
bool IsTiny(const glm::vec3& v) { return glm::dot(v, v) < kTiny * kTiny; }

glm::vec3 Flatten(glm::vec3 p, PathSpace space) {
  if (space == PathSpace::XY) p.z = 0;
  if (space == PathSpace::XZ) p.y = 0;
  return p;
}

glm::vec3 Cubic(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d, float u) {
  const float v = 1 - u;
  return v * v * v * a + 3 * v * v * u * b + 3 * v * u * u * c + u * u * u * d;
}

// The result is not unit length, and at u = 0 it is zero when b equals a, so callers must test it
// before normalising.
glm::vec3 CubicDerivative(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d,
                          float u) {
  const float v = 1 - u;
  return 3 * v * v * (b - a) + 6 * v * u * (c - b) + 3 * u * u * (d - c);
}

// Any unit vector at right angles to `tangent`, preferring `wanted`.
glm::vec3 Perpendicular(const glm::vec3& tangent, const glm::vec3& wanted) {
  // Removing the part along the tangent leaves nothing if the candidate is parallel to it, so the
  // axes follow as fallbacks; a unit tangent cannot be parallel to all three.
  for (glm::vec3 candidate : {wanted, kRight, kForward, kUp}) {
    const glm::vec3 p = candidate - tangent * glm::dot(candidate, tangent);
    if (!IsTiny(p)) return glm::normalize(p);
  }
  return kRight;
}

}  // namespace

std::optional<BezierPath> BezierPath::FromAnchors(std::span<const glm::vec3> anchors, bool closed,
                                                  PathSpace space) {
  // One anchor makes no segment, and Evaluate's count - 1 would then wrap round.
  if (anchors.size() < 2) return std::nullopt;
  BezierPath path;
  path.closed_ = closed;
  path.space_ = space;
  path.anchors_.reserve(anchors.size());
  for (const glm::vec3& a : anchors) path.anchors_.push_back(Flatten(a, space));
  path.PlaceControls();
  path.BuildSamples();
  path.FrameNormals();
  return path;
}

// The samples keep their unturned normals and Turned applies the angle per query, so a change
// needs no rebuild.
void BezierPath::GlobalNormalsAngle(float degrees) { normalsAngle_ = std::isfinite(degrees) ? degrees : 0; }

// The index is not checked: segment must be below SegmentCount().
std::pair<glm::vec3, glm::vec3> BezierPath::Controls(size_t segment) const {
  return {controls_[2 * segment], controls_[2 * segment + 1]};
}

void BezierPath::PlaceControls() {
  const size_t n = anchors_.size();
  std::vector<glm::vec3> in(n), out(n);
  for (size_t i = 0; i < n; ++i) {
    const glm::vec3 p = anchors_[i];
    const bool hasPrev = closed_ || i > 0;
    const bool hasNext = closed_ || i + 1 < n;
    // Adding n before subtracting keeps the unsigned index from dropping below zero at i = 0.
    const glm::vec3 toPrev = hasPrev ? anchors_[(i + n - 1) % n] - p : glm::vec3(0);
    const glm::vec3 toNext = hasNext ? anchors_[(i + 1) % n] - p : glm::vec3(0);
    const float dPrev = glm::length(toPrev), dNext = glm::length(toNext);
    glm::vec3 dir(0);
    // Summing unit directions gives both neighbours equal say, however far away they are. Anchors
    // (0,0,0), (10,0,0), (10,0,10) give the middle one the direction (0.71, 0, 0.71), and its
    // controls lie 3 units either side along it.
    if (dPrev > kTiny) dir -= toPrev / dPrev;
    if (dNext > kTiny) dir += toNext / dNext;
    // Where the path doubles straight back the two directions cancel, so the way to the next
    // anchor is used alone.
    if (IsTiny(dir)) dir = dNext > kTiny ? toNext / dNext : dPrev > kTiny ? -toPrev / dPrev : glm::vec3(0);
    if (!IsTiny(dir)) dir = glm::normalize(dir);
    in[i] = p - dir * dPrev * kControlSpacing;
    out[i] = p + dir * dNext * kControlSpacing;
  }
  // The open ends aim halfway at their neighbour's control, so the curve leaves them straight.
  if (!closed_) {
    out[0] = anchors_[0] + (in[1] - anchors_[0]) * 0.5f;
    // With two anchors, out[n - 2] is the out[0] set just above, so the order counts: anchors at 0
    // and 10 give in[1] = 7, out[0] = 3.5, then in[1] = 6.75.
    in[n - 1] = anchors_[n - 1] + (out[n - 2] - anchors_[n - 1]) * 0.5f;
  }
  const size_t segments = closed_ ? n : n - 1;
  controls_.clear();
  controls_.reserve(2 * segments);
  for (size_t s = 0; s < segments; ++s) {
    controls_.push_back(out[s]);
    controls_.push_back(in[(s + 1) % n]);
  }
}

glm::vec3 BezierPath::Evaluate(float t) const {
  const size_t count = SegmentCount();
  // The whole part of t picks the segment. At the very end, t = 3 on 3 segments, the index is held
  // at 2 and u becomes 1.
  const size_t s = std::min(size_t(std::max(t, 0.f)), count - 1);
  const float u = std::clamp(t - float(s), 0.f, 1.f);
  return Cubic(anchors_[s], controls_[2 * s], controls_[2 * s + 1], anchors_[(s + 1) % anchors_.size()], u);
}

// Distances are sums of straight chords, so they come out slightly short of the true arc length on
// bends.
void BezierPath::BuildSamples() {
  const size_t count = SegmentCount();
  samples_.clear();
  samples_.reserve(count * kStepsPerSegment + 1);
  cumulative_.assign(1, 0.f);
  std::vector<bool> known;
  known.reserve(count * kStepsPerSegment + 1);
  float distance = 0;
  for (size_t s = 0; s < count; ++s) {
    const glm::vec3 a = anchors_[s], b = controls_[2 * s], c = controls_[2 * s + 1];
    const glm::vec3 d = anchors_[(s + 1) % anchors_.size()];
    // Later segments skip k = 0, which the previous segment already stored as its last sample; the
    // joint's tangent is therefore the incoming one.
    for (int k = s == 0 ? 0 : 1; k <= kStepsPerSegment; ++k) {
      const float u = float(k) / kStepsPerSegment;
      const glm::vec3 point = Cubic(a, b, c, d, u);
      // Adding lengths keeps distances from ever decreasing, which the binary search in Locate
      // relies on.
      if (!samples_.empty()) distance += glm::length(point - samples_.back().point);
      const glm::vec3 derivative = CubicDerivative(a, b, c, d, u);
      const bool ok = !IsTiny(derivative);
      samples_.push_back({distance, float(s) + u, point, ok ? glm::normalize(derivative) : glm::vec3(0), {}});
      known.push_back(ok);
    }
    cumulative_.push_back(distance);
  }
  // Where the derivative vanishes (a control on its anchor, coincident anchors), borrow the
  // direction of travel from the nearest sample that has one.
  const size_t m = samples_.size();
  // Searches outwards from i, the earlier sample winning a tie. Borrowing leaves `known`
  // untouched, so a borrowed tangent is not passed on as a real one.
  auto nearestKnown = [&](size_t i) -> std::optional<size_t> {
    for (size_t step = 1; step < m; ++step) {
      if (i >= step && known[i - step]) return i - step;
      if (i + step < m && known[i + step]) return i + step;
    }
    return std::nullopt;
  };
  for (size_t i = 0; i < m; ++i) {
    if (known[i]) continue;
    if (auto j = nearestKnown(i)) samples_[i].tangent = samples_[*j].tangent;
    else samples_[i].tangent = space_ == PathSpace::XY ? kRight : kForward;
  }
}

void BezierPath::FrameNormals() {
  if (space_ != PathSpace::XYZ) {
    // The axis stands at right angles to the plane, so the cross product stays in it: on xz,
    // tangent (0,0,1) gives normal (1,0,0).
    const glm::vec3 axis = space_ == PathSpace::XY ? kForward : kUp;
    for (Sample& s : samples_) s.normal = Perpendicular(s.tangent, glm::cross(axis, s.tangent));
    return;
  }
  // Double reflection (Wang et al.) carries the first normal along without twist.
  samples_[0].normal = Perpendicular(samples_[0].tangent, glm::cross(kUp, samples_[0].tangent));
  for (size_t i = 1; i < samples_.size(); ++i) {
    const Sample& prev = samples_[i - 1];
    Sample& cur = samples_[i];
    const glm::vec3 v1 = cur.point - prev.point;
    glm::vec3 r = prev.normal, t = prev.tangent;
    const float c1 = glm::dot(v1, v1);
    // Coincident samples have no mirror plane between them, and dividing by c1 would fail; the
    // frame then goes on unreflected.
    if (c1 > kTiny * kTiny) {
      r -= (2 / c1) * glm::dot(v1, r) * v1;
      t -= (2 / c1) * glm::dot(v1, t) * v1;
    }
    const glm::vec3 v2 = cur.tangent - t;
    const float c2 = glm::dot(v2, v2);
    // The second reflection takes the mirrored tangent onto the current one, bringing the normal
    // with it.
    if (c2 > kTiny * kTiny) r -= (2 / c2) * glm::dot(v2, r) * v2;
    cur.normal = Perpendicular(cur.tangent, r);
  }
  // The early return for zero length also protects the division by Length() below.
  if (!closed_ || Length() <= 0) return;
  // A closed path ends where it starts: spread the twist left over at the end over its length.
  const Sample& first = samples_.front();
  const Sample& last = samples_.back();
  const glm::vec3 end = Perpendicular(first.tangent, last.normal);
  // Signed angle about the first tangent from the arriving normal to the starting one.
  const float twist = std::atan2(glm::dot(glm::cross(end, first.normal), first.tangent), glm::dot(end, first.normal));
  for (Sample& s : samples_) {
    // Each sample's share grows with distance: a leftover of 40 degrees turns the halfway sample
    // by 20 and the first not at all.
    const glm::quat turn = glm::angleAxis(twist * s.distance / Length(), s.tangent);
    s.normal = Perpendicular(s.tangent, turn * s.normal);
  }
}

// On a length of 10, distance 13 becomes 10 with Stop, 3 with Loop and 7 with Reverse; -3 becomes
// 0, 7 and 3. A distance that is not finite, or a path without length, gives 0.
float BezierPath::Wrap(float distance, EndOfPath end) const {
  const float length = Length();
  if (!std::isfinite(distance) || length <= 0) return 0;
  switch (end) {
    case EndOfPath::Loop: {
      const float m = std::fmod(distance, length);
      return m < 0 ? m + length : m;
    }
    case EndOfPath::Reverse: {
      float m = std::fmod(distance, 2 * length);
      if (m < 0) m += 2 * length;
      return m > length ? 2 * length - m : m;
    }
    case EndOfPath::Stop: break;
  }
  return std::clamp(distance, 0.f, length);
}

BezierPath::Where BezierPath::Locate(float distance) const {
  // Finds the first sample beyond the distance and steps back one. Among samples at equal distance
  // this picks the last, which skips zero-length stretches.
  auto it = std::upper_bound(samples_.begin(), samples_.end(), distance,
                             [](float d, const Sample& s) { return d < s.distance; });
  size_t i = it == samples_.begin() ? 0 : size_t(it - samples_.begin()) - 1;
  // The end is reported as the last pair fully blended, so sample + 1 is always a valid index for
  // callers.
  if (i + 1 >= samples_.size()) return {samples_.size() - 2, 1.f};
  const float span = samples_[i + 1].distance - samples_[i].distance;
  return {i, span > 0 ? std::clamp((distance - samples_[i].distance) / span, 0.f, 1.f) : 0.f};
}

glm::vec3 BezierPath::Turned(const glm::vec3& normal, const glm::vec3& tangent) const {
  if (normalsAngle_ == 0) return normal;
  return glm::normalize(glm::angleAxis(glm::radians(normalsAngle_), tangent) * normal);
}

glm::vec3 BezierPath::PointAtDistance(float distance, EndOfPath end) const {
  const Where w = Locate(Wrap(distance, end));
  // Blending t instead of the points keeps the result on the curve, not on the chord between
  // samples.
  return Evaluate(glm::mix(samples_[w.sample].t, samples_[w.sample + 1].t, w.blend));
}

glm::vec3 BezierPath::TangentAtDistance(float distance, EndOfPath end) const {
  const Where w = Locate(Wrap(distance, end));
  const glm::vec3 a = samples_[w.sample].tangent, b = samples_[w.sample + 1].tangent;
  const glm::vec3 t = glm::mix(a, b, w.blend);
  // Opposite tangents can cancel halfway, leaving nothing to normalise, so the earlier one is
  // kept.
  return IsTiny(t) ? a : glm::normalize(t);
}

glm::vec3 BezierPath::NormalAtDistance(float distance, EndOfPath end) const {
  const Where w = Locate(Wrap(distance, end));
  const glm::vec3 tangent = TangentAtDistance(distance, end);
  const glm::vec3 n = glm::mix(samples_[w.sample].normal, samples_[w.sample + 1].normal, w.blend);
  // The blended normal is squared up to the blended tangent first, so the turn about that tangent
  // keeps the right angle.
  return Turned(Perpendicular(tangent, IsTiny(n) ? samples_[w.sample].normal : n), tangent);
}

glm::vec3 BezierPath::PointAtTime(float time, EndOfPath end) const { return PointAtDistance(time * Length(), end); }
glm::vec3 BezierPath::TangentAtTime(float time, EndOfPath end) const {
  return TangentAtDistance(time * Length(), end);
}
glm::vec3 BezierPath::NormalAtTime(float time, EndOfPath end) const { return NormalAtDistance(time * Length(), end); }

// Projects the point onto each chord between samples and keeps the nearest, so the answer is
// approximate and the cost grows with the sample count. On a tie the earlier stretch wins.
float BezierPath::ClosestDistance(const glm::vec3& point) const {
  float best = std::numeric_limits<float>::max(), at = 0;
  for (size_t i = 0; i + 1 < samples_.size(); ++i) {
    const glm::vec3 a = samples_[i].point, ab = samples_[i + 1].point - a;
    const float len2 = glm::dot(ab, ab);
    const float u = len2 > 0 ? std::clamp(glm::dot(point - a, ab) / len2, 0.f, 1.f) : 0.f;
    const glm::vec3 diff = a + ab * u - point;
    const float d2 = glm::dot(diff, diff);
    if (d2 < best) {
      best = d2;
      at = glm::mix(samples_[i].distance, samples_[i + 1].distance, u);
    }
  }
  return at;
}

}  // namespace engine
