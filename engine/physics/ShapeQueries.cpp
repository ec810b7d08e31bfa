#include "engine/physics/ShapeQueries.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {
namespace {

using Kind = ColliderGeometry::Kind;

// A sphere swept along a segment: spheres have a = b.
struct Swept {
  glm::vec3 a, b;
  float radius;
};

Swept AsSwept(const PlacedShape& s) {
  const ColliderGeometry& g = s.geometry;
  if (g.kind == Kind::Sphere) return {s.position, s.position, g.radius};
  glm::vec3 unit{0};
  unit[std::clamp(g.axis, 0, 2)] = 1;
  const glm::vec3 axis = s.rotation * unit;
  const float half = std::max(g.height * 0.5f - g.radius, 0.0f);
  return {s.position - axis * half, s.position + axis * half, g.radius};
}

// Squared distance between segments p1-q1 and p2-q2 (closest points by clamped parameters).
float SegmentSegmentDistance2(glm::vec3 p1, glm::vec3 q1, glm::vec3 p2, glm::vec3 q2) {
  constexpr float eps = 1e-12f;
  const glm::vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  const float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
  float s = 0, t = 0;
  if (a <= eps && e <= eps) return glm::dot(r, r);
  if (a <= eps) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    const float c = glm::dot(d1, r);
    if (e <= eps) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      const float b = glm::dot(d1, d2);
      const float denom = a * e - b * b;
      s = denom > eps ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  const glm::vec3 gap = (p1 + d1 * s) - (p2 + d2 * t);
  return glm::dot(gap, gap);
}

// Squared distance from the segment a + t d (t in [0, 1]) to the box of half size h at the
// origin. Per axis the squared distance is zero inside the slab and a square outside it, so the
// sum is a quadratic on each piece between the slab crossings: minimise every piece exactly.
float SegmentBoxDistance2(glm::vec3 a, glm::vec3 d, glm::vec3 h) {
  float cuts[8];
  int n = 0;
  cuts[n++] = 0;
  cuts[n++] = 1;
  for (int i = 0; i < 3; ++i) {
    if (std::abs(d[i]) < 1e-12f) continue;
    for (float side : {-1.0f, 1.0f}) {
      const float t = (side * h[i] - a[i]) / d[i];
      if (t > 0 && t < 1) cuts[n++] = t;
    }
  }
  for (int i = 1; i < n; ++i)  // at most eight: insertion sort
    for (int j = i; j > 0 && cuts[j] < cuts[j - 1]; --j) std::swap(cuts[j], cuts[j - 1]);
  float best = std::numeric_limits<float>::infinity();
  for (int k = 0; k + 1 < n; ++k) {
    const float t0 = cuts[k], t1 = cuts[k + 1];
    const float mid = 0.5f * (t0 + t1);
    float qa = 0, qb = 0, qc = 0;
    for (int i = 0; i < 3; ++i) {
      const float x = a[i] + mid * d[i];
      float e;
      if (x > h[i]) e = a[i] - h[i];
      else if (x < -h[i]) e = a[i] + h[i];
      else continue;
      qa += d[i] * d[i];
      qb += 2 * d[i] * e;
      qc += e * e;
    }
    const float t = qa > 0 ? std::clamp(-qb / (2 * qa), t0, t1) : t0;
    best = std::min(best, (qa * t + qb) * t + qc);
  }
  return std::max(best, 0.0f);
}

// Separating axis test of two oriented boxes (face normals of each, then the nine edge
// crossings); touching boxes overlap.
bool BoxesOverlap(const PlacedShape& a, glm::vec3 ea, const PlacedShape& b, glm::vec3 eb) {
  const glm::mat3 ra = glm::mat3_cast(a.rotation), rb = glm::mat3_cast(b.rotation);
  float r[3][3], absR[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      r[i][j] = glm::dot(ra[i], rb[j]);
      // The small term keeps near-parallel edge pairs from producing a false separation.
      absR[i][j] = std::abs(r[i][j]) + 1e-6f;
    }
  const glm::vec3 tw = b.position - a.position;
  const glm::vec3 t{glm::dot(tw, ra[0]), glm::dot(tw, ra[1]), glm::dot(tw, ra[2])};
  for (int i = 0; i < 3; ++i) {
    const float rbSum = eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2];
    if (std::abs(t[i]) > ea[i] + rbSum) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const float raSum = ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j];
    const float dist = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
    if (std::abs(dist) > raSum + eb[j]) return false;
  }
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const float raSum = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
      const float rbSum = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
      if (std::abs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > raSum + rbSum) return false;
    }
  }
  return true;
}

// Squared distance between a round shape's core segment and a box.
float SweptBoxDistance2(const Swept& s, const PlacedShape& box) {
  const glm::quat inverse = glm::conjugate(box.rotation);
  const glm::vec3 a = inverse * (s.a - box.position);
  const glm::vec3 d = inverse * (s.b - s.a);
  return SegmentBoxDistance2(a, d, box.geometry.halfExtents);
}

// Two shapes, not both boxes, as the squared distance between their cores and the reach at which
// they touch.
struct CoreGap {
  float distance2;
  float reach;
};
CoreGap CoreGapOf(const PlacedShape& a, const PlacedShape& b) {
  if (a.geometry.kind == Kind::Box) {
    const Swept s = AsSwept(b);
    return {SweptBoxDistance2(s, a), s.radius};
  }
  const Swept sa = AsSwept(a);
  if (b.geometry.kind == Kind::Box) return {SweptBoxDistance2(sa, b), sa.radius};
  const Swept sb = AsSwept(b);
  return {SegmentSegmentDistance2(sa.a, sa.b, sb.a, sb.b), sa.radius + sb.radius};
}

// First entry t >= 0 of the ray into a sphere, or < 0; origin inside counts as no entry.
float RaySphere(glm::vec3 o, glm::vec3 d, glm::vec3 c, float r) {
  const glm::vec3 m = o - c;
  const float b = glm::dot(m, d), cc = glm::dot(m, m) - r * r;
  if (cc <= 0 || b > 0) return -1;
  const float disc = b * b - cc;
  if (disc < 0) return -1;
  return -b - std::sqrt(disc);
}

bool RayCapsule(glm::vec3 o, glm::vec3 d, const Swept& s, float& t) {
  const glm::vec3 ba = s.b - s.a, oa = o - s.a;
  const float baba = glm::dot(ba, ba);
  // Inside: closer to the segment than the radius.
  const float along = baba > 0 ? std::clamp(glm::dot(oa, ba) / baba, 0.0f, 1.0f) : 0.0f;
  const glm::vec3 gap = oa - ba * along;
  if (glm::dot(gap, gap) <= s.radius * s.radius) return false;
  // The union's entry is the first entry into the side wall or either end sphere.
  float best = std::numeric_limits<float>::infinity();
  for (glm::vec3 end : {s.a, s.b}) {
    const float te = RaySphere(o, d, end, s.radius);
    if (te >= 0) best = std::min(best, te);
  }
  if (baba > 0) {
    const float bard = glm::dot(ba, d), baoa = glm::dot(ba, oa);
    const float qa = baba - bard * bard;
    if (qa > 1e-9f * baba) {
      const float qb = baba * glm::dot(d, oa) - baoa * bard;
      const float qc = baba * glm::dot(oa, oa) - baoa * baoa - s.radius * s.radius * baba;
      const float h = qb * qb - qa * qc;
      if (h >= 0) {
        const float tw = (-qb - std::sqrt(h)) / qa;
        const float y = baoa + tw * bard;
        if (tw >= 0 && y >= 0 && y <= baba) best = std::min(best, tw);
      }
    }
  }
  if (!std::isfinite(best)) return false;
  t = best;
  return true;
}

bool RayBox(glm::vec3 o, glm::vec3 d, glm::vec3 h, float& t, int& axis, float& side) {
  float enter = -std::numeric_limits<float>::infinity(), leave = std::numeric_limits<float>::infinity();
  axis = -1;
  for (int i = 0; i < 3; ++i) {
    if (std::abs(d[i]) < 1e-12f) {
      if (o[i] < -h[i] || o[i] > h[i]) return false;
      continue;
    }
    float t0 = (-h[i] - o[i]) / d[i], t1 = (h[i] - o[i]) / d[i];
    float s = -1;  // entering through the -h face
    if (t0 > t1) {
      std::swap(t0, t1);
      s = 1;
    }
    if (t0 > enter) {
      enter = t0;
      axis = i;
      side = s;
    }
    leave = std::min(leave, t1);
    if (enter > leave) return false;
  }
  if (axis < 0 || enter < 0) return false;  // inside, or behind
  t = enter;
  return true;
}

bool BothBoxes(const PlacedShape& a, const PlacedShape& b) {
  return a.geometry.kind == Kind::Box && b.geometry.kind == Kind::Box;
}

}  // namespace

bool RaycastShape(const PlacedShape& shape, const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                  float& distance, glm::vec3& normal) {
  float t = 0;
  if (shape.geometry.kind == Kind::Box) {
    const glm::quat inverse = glm::conjugate(shape.rotation);
    int axis = 0;
    float side = 1;
    if (!RayBox(inverse * (origin - shape.position), inverse * direction, shape.geometry.halfExtents, t, axis, side))
      return false;
    if (t > maxDistance) return false;
    glm::vec3 local{0};
    local[axis] = side;
    distance = t;
    normal = shape.rotation * local;
    return true;
  }
  const Swept s = AsSwept(shape);
  if (!RayCapsule(origin, direction, s, t) || t > maxDistance) return false;
  const glm::vec3 p = origin + direction * t;
  const glm::vec3 ba = s.b - s.a;
  const float baba = glm::dot(ba, ba);
  const float along = baba > 0 ? std::clamp(glm::dot(p - s.a, ba) / baba, 0.0f, 1.0f) : 0.0f;
  const glm::vec3 out = p - (s.a + ba * along);
  distance = t;
  normal = glm::length(out) > 0 ? glm::normalize(out) : -direction;
  return true;
}

bool ShapesOverlap(const PlacedShape& a, const PlacedShape& b, float slop) {
  if (BothBoxes(a, b)) return BoxesOverlap(a, a.geometry.halfExtents + glm::vec3(slop), b, b.geometry.halfExtents);
  const CoreGap gap = CoreGapOf(a, b);
  const float reach = gap.reach + slop;
  return gap.distance2 <= reach * reach;
}

Nearness ShapesNearness(const PlacedShape& a, const PlacedShape& b, float slop) {
  if (BothBoxes(a, b)) {
    if (!ShapesOverlap(a, b, slop)) return Nearness::Apart;
    return ShapesOverlap(a, b) ? Nearness::Overlapping : Nearness::WithinSlop;
  }
  const CoreGap gap = CoreGapOf(a, b);
  const float outer = gap.reach + slop;
  if (gap.distance2 > outer * outer) return Nearness::Apart;
  return gap.distance2 <= gap.reach * gap.reach ? Nearness::Overlapping : Nearness::WithinSlop;
}

}  // namespace engine
