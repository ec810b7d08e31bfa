#pragma once
#include <string>

#include "engine/Result.h"

namespace engine {

/// How the navigation surface is voxelised and how much room an agent needs. One set for the
/// whole surface: agents of other radii walk the same surface.
struct NavBuildSettings {
  /// [Units: m] [Limit: 0.02 .. 2] Horizontal voxel size; sets the precision of edges and holes.
  float cellSize = 0.1f;
  /// [Units: m] [Limit: 0.01 .. 1] Vertical voxel size.
  float cellHeight = 0.05f;
  /// [Units: m] [Limit: >= 0] Walkable edges and holes are eroded by this much, so an agent's
  /// centre keeps at least this far from walls and drops.
  float agentRadius = 0.25f;
  /// [Units: m] [Limit: > 0] Clearance an agent needs; an obstacle whose bottom is less than this
  /// above a floor blocks it.
  float agentHeight = 2.0f;
  /// [Units: m] [Limit: >= 0] Largest step between floors an agent walks over.
  float maxClimb = 0.3f;
  /// [Units: degrees] [Limit: 0 .. 89] Steepest walkable floor.
  float maxSlope = 45.0f;
  /// [Units: m] [Limit: >= 0] A floor or obstacle counts as moved, and the surface is rebuilt,
  /// once a corner of it has moved farther than this since the last build.
  float moveThreshold = 0.05f;
  /// [Units: m] [Limit: > 0] How far (horizontally; vertically at least the agent height) an
  /// agent may be from the surface and still be placed on it.
  float placementDistance = 5.0f;

  /// Fails, naming the first value out of its limits, unless all are valid.
  Result<void> Check() const;
};

}  // namespace engine
