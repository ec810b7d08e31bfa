#pragma once
#include <array>
#include <glm/glm.hpp>
#include <stdexcept>
#include <vector>

#include "engine/nav/NavBuildSettings.h"

namespace engine {

/// The walkable top face of one floor, in world space, corners in order around the face.
struct NavFloorQuad {
  std::array<glm::vec3, 4> corners;
  /// [Limit: 0 .. NavMeshBuilder::MaxAreas - 1]
  int area = 0;
};

/// The part of the world one carving obstacle takes: a convex footprint on the ground plane
/// (x, z) and the heights it spans.
struct NavObstacleVolume {
  std::vector<glm::vec2> footprint;  // convex, either winding
  float minY = 0;
  float maxY = 0;
};

struct NavBuildInput {
  std::vector<NavFloorQuad> floors;
  std::vector<NavObstacleVolume> obstacles;
  NavBuildSettings settings;
};

/// Detour tile data made by Recast; owns it until handed to a navigation mesh.
class NavTileData {
 public:
  NavTileData() = default;
  NavTileData(unsigned char* data, int size) : data_(data), size_(size) {}
  ~NavTileData();
  NavTileData(NavTileData&& other) noexcept;
  NavTileData& operator=(NavTileData&& other) noexcept;
  NavTileData(const NavTileData&) = delete;
  NavTileData& operator=(const NavTileData&) = delete;

  bool Empty() const { return data_ == nullptr; }
  int Size() const { return size_; }
  /// Gives the data away (the navigation mesh frees it).
  unsigned char* Release();

 private:
  unsigned char* data_ = nullptr;
  int size_ = 0;
};

struct NavBuildError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// Runs the Recast pipeline over the floors and obstacles as one tile. Floors are rasterised,
/// obstacle volumes are marked unwalkable before the agent radius erodes the walkable area, so
/// agents keep the same distance from holes as from edges.
class NavMeshBuilder {
 public:
  /// Detour polygon flags are 16 bits, one per area.
  static constexpr int MaxAreas = 16;
  /// Cells in one tile beyond which a build is refused (memory and time).
  static constexpr long MaxCells = 4096L * 4096L;

  /// Empty data when nothing is walkable. Throws NavBuildError, with a one-line reason, when
  /// the input cannot be built.
  static NavTileData Build(const NavBuildInput& input);

  /// The convex hull (x, z) of points, counter-clockwise, without collinear points.
  static std::vector<glm::vec2> ConvexHull(std::vector<glm::vec2> points);
};

}  // namespace engine
