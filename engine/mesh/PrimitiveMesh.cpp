#include "engine/mesh/PrimitiveMesh.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

class MeshBuilder {
 public:
  std::uint32_t Vertex(glm::vec3 position, glm::vec3 normal) {
    mesh_.Vertices.push_back({position, glm::normalize(normal)});
    return static_cast<std::uint32_t>(mesh_.Vertices.size() - 1);
  }

  /// Keeps the winding consistent with the normals whatever order the caller's parametrisation
  /// gives, and leaves out the zero-area triangles a ring collapsing to a pole produces.
  void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const MeshVertex& va = mesh_.Vertices[a];
    const MeshVertex& vb = mesh_.Vertices[b];
    const MeshVertex& vc = mesh_.Vertices[c];
    const glm::vec3 face = glm::cross(vb.Position - va.Position, vc.Position - va.Position);
    if (glm::dot(face, face) < 1e-14f) return;
    if (glm::dot(face, va.Normal + vb.Normal + vc.Normal) < 0) std::swap(b, c);
    mesh_.Indices.insert(mesh_.Indices.end(), {a, b, c});
  }

  void Quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    Triangle(a, b, c);
    Triangle(a, c, d);
  }

  /// One flat face: `centre` plus or minus `u` and `v` (half extents), facing `normal`.
  void Face(glm::vec3 centre, glm::vec3 u, glm::vec3 v, glm::vec3 normal) {
    const std::uint32_t a = Vertex(centre - u - v, normal);
    const std::uint32_t b = Vertex(centre + u - v, normal);
    const std::uint32_t c = Vertex(centre + u + v, normal);
    const std::uint32_t d = Vertex(centre - u + v, normal);
    Quad(a, b, c, d);
  }

  /// A band of rings around Y, joined in order. Each ring is (height, radius, normal's
  /// horizontal part, normal's vertical part).
  struct Ring {
    float y, radius, normalXZ, normalY;
  };
  void Rings(const std::vector<Ring>& rings, int segments) {
    const auto first = static_cast<std::uint32_t>(mesh_.Vertices.size());
    const auto stride = static_cast<std::uint32_t>(segments + 1);
    for (const Ring& ring : rings) {
      for (int s = 0; s <= segments; ++s) {
        const float theta = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
        const float cx = std::cos(theta), cz = std::sin(theta);
        Vertex({cx * ring.radius, ring.y, cz * ring.radius},
               {cx * ring.normalXZ, ring.normalY, cz * ring.normalXZ});
      }
    }
    for (std::uint32_t r = 0; r + 1 < rings.size(); ++r)
      for (std::uint32_t s = 0; s < stride - 1; ++s) {
        const std::uint32_t a = first + r * stride + s;
        const std::uint32_t b = first + (r + 1) * stride + s;
        Quad(a, b, b + 1, a + 1);
      }
  }

  /// A flat disc at height y facing up (+1) or down (-1).
  void Disc(float y, float radius, float facing, int segments) {
    const std::uint32_t centre = Vertex({0, y, 0}, {0, facing, 0});
    const auto first = static_cast<std::uint32_t>(mesh_.Vertices.size());
    for (int s = 0; s <= segments; ++s) {
      const float theta = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
      Vertex({std::cos(theta) * radius, y, std::sin(theta) * radius}, {0, facing, 0});
    }
    for (int s = 0; s < segments; ++s)
      Triangle(centre, first + static_cast<std::uint32_t>(s), first + static_cast<std::uint32_t>(s) + 1);
  }

  MeshData Take() { return std::move(mesh_); }

 private:
  MeshData mesh_;
};

/// Rings of a half sphere of radius r centred at height `centreY`, from the pole (`up` true:
/// the top one) to the equator, or from the equator down to the bottom pole.
void AppendHemisphere(std::vector<MeshBuilder::Ring>& rings, float r, float centreY, bool top,
                      int steps) {
  for (int i = 0; i <= steps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    const float phi = top ? t * kPi / 2 : kPi / 2 + t * kPi / 2;  // from the top pole
    const float sinPhi = std::sin(phi), cosPhi = std::cos(phi);
    rings.push_back({centreY + cosPhi * r, sinPhi * r, sinPhi, cosPhi});
  }
}

}  // namespace

MeshData BuildPrimitiveMesh(MeshShape shape, int segments) {
  segments = std::max(segments, 3);
  const int rings = std::max(segments / 2 + (segments / 2) % 2, 2);  // even, so a capsule splits
  MeshBuilder b;
  switch (shape) {
    case MeshShape::Box: {
      const float h = 0.5f;
      b.Face({h, 0, 0}, {0, 0, h}, {0, h, 0}, {1, 0, 0});
      b.Face({-h, 0, 0}, {0, 0, h}, {0, h, 0}, {-1, 0, 0});
      b.Face({0, h, 0}, {h, 0, 0}, {0, 0, h}, {0, 1, 0});
      b.Face({0, -h, 0}, {h, 0, 0}, {0, 0, h}, {0, -1, 0});
      b.Face({0, 0, h}, {h, 0, 0}, {0, h, 0}, {0, 0, 1});
      b.Face({0, 0, -h}, {h, 0, 0}, {0, h, 0}, {0, 0, -1});
      break;
    }
    case MeshShape::Sphere: {
      std::vector<MeshBuilder::Ring> list;
      for (int i = 0; i <= rings; ++i) {
        const float phi = kPi * static_cast<float>(i) / static_cast<float>(rings);
        list.push_back({0.5f * std::cos(phi), 0.5f * std::sin(phi), std::sin(phi), std::cos(phi)});
      }
      b.Rings(list, segments);
      break;
    }
    case MeshShape::Capsule: {
      // Two half spheres of radius 0.5 centred 0.5 above and below the middle; the two copies
      // of the equator bound the straight part.
      std::vector<MeshBuilder::Ring> list;
      AppendHemisphere(list, 0.5f, 0.5f, true, rings / 2);
      AppendHemisphere(list, 0.5f, -0.5f, false, rings / 2);
      b.Rings(list, segments);
      break;
    }
    case MeshShape::Cylinder:
      b.Rings({{1, 0.5f, 1, 0}, {-1, 0.5f, 1, 0}}, segments);
      b.Disc(1, 0.5f, 1, segments);
      b.Disc(-1, 0.5f, -1, segments);
      break;
    case MeshShape::Cone: {
      // The slanted side's normal leans up by the cone's half angle: (h, r) normalised.
      const float height = 1, radius = 0.5f;
      const float len = std::sqrt(height * height + radius * radius);
      const float nxz = height / len, ny = radius / len;
      // The apex is a ring of zero radius so that each side triangle gets its own normal there.
      b.Rings({{0.5f, 0, nxz, ny}, {-0.5f, radius, nxz, ny}}, segments);
      b.Disc(-0.5f, radius, -1, segments);
      break;
    }
    case MeshShape::Plane:
      b.Face({0, 0, 0}, {0.5f, 0, 0}, {0, 0, 0.5f}, {0, 1, 0});
      break;
    case MeshShape::Quad:
      b.Face({0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 1});
      break;
  }
  return b.Take();
}

}  // namespace engine
