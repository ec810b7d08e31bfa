#pragma once
#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <vector>

#include "engine/Application.h"
#include "engine/Ref.h"
#include "engine/TreeVersion.h"
#include "engine/nav/NavBuildSettings.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtCrowd;
struct dtCrowdAgent;
struct dtObstacleAvoidanceParams;
struct dtCrowdAgentParams;

namespace engine {

class NavAgent;
class NavFloor;
class NavObstacle;
class NavTileData;

/// The walkable surface as triangles: three indices per triangle into `vertices`, and the
/// navigation area of each triangle.
struct NavTriangulation {
  std::vector<glm::vec3> vertices;
  std::vector<int> indices;
  std::vector<int> areas;
};

/// The navigation surface of the running application and the crowd of agents walking it.
///
/// The surface is built with Recast, as one tile, from every active `NavFloor` with every active
/// carving `NavObstacle` cut out of it. It is built when first needed after floors appear (the
/// first query, or the navigation step of the frame they appeared in) and rebuilt when a floor
/// or obstacle appears, goes, or moves farther than `moveThreshold`. Changes made by code are
/// noticed by the next query or navigation step. After a rebuild every agent is placed again
/// on the new surface, keeping its destination, stopped flag and velocity.
///
/// Agents move in FrameStage::Navigation by the scaled frame time; nothing moves while time is
/// scaled to zero. Main thread only.
class NavSurface final : public Service {
 public:
  /// Bit i of an area mask stands for area i; area 0 is the default walkable area.
  static constexpr int AllAreas = -1;

  NavSurface();
  ~NavSurface() override;
  NavSurface(const NavSurface&) = delete;
  NavSurface& operator=(const NavSurface&) = delete;

  /// The surface of the current application, created on first use.
  static NavSurface& Current();

  const NavBuildSettings& Settings() const { return settings_; }
  /// Applies at the next build (soon: the change itself asks for one). Settings out of their
  /// limits are refused with one error line and the current ones stay.
  void Settings(const NavBuildSettings& settings);

  /// The nearest walkable point within `maxDistance` of `point` on the areas of `areaMask`, or
  /// nothing when there is none.
  std::optional<glm::vec3> SamplePosition(const glm::vec3& point, float maxDistance, int areaMask = AllAreas);
  /// The walkable surface as triangles (empty when there is none). Valid until the next build.
  const NavTriangulation& Triangulation();
  /// Whether any walkable surface exists now.
  bool HasSurface();

  /// Builds now if anything changed since the last build.
  void Refresh();
  /// Builds now whatever changed. A failed build logs one error line and keeps the surface
  /// it had.
  void Rebuild();
  /// Completed builds since the application started (diagnostics and tools).
  int BuildCount() const { return buildCount_; }
  /// The crowd's obstacle-avoidance tuning, applied to Detour's defaults (also for baselines
  /// that drive a crowd of their own).
  static void TuneAvoidance(dtObstacleAvoidanceParams& params);
  /// The crowd parameters an agent joins with (its full speed, avoiding), for the same baselines.
  static dtCrowdAgentParams CrowdParams(const NavAgent& agent);
  /// The crowd's record of an agent, with the parameters and move target the surface gave it
  /// last (its speed capped near the end of a path, avoidance off on the last stretch), or
  /// nullptr when the agent is not in the crowd: for the same baselines, to drive their own.
  const dtCrowdAgent* CrowdRecord(const NavAgent& agent) const { return CrowdAgent(agent); }
  /// Agents in the crowd, that is placed on the surface.
  int CrowdSize() const;

 private:
  friend class NavAgent;
  friend class NavFloor;
  friend class NavObstacle;

  struct FloorEntry {
    Ref<NavFloor> floor;
    std::array<glm::vec3, 4> built{};
    int builtArea = 0;
  };
  struct ObstacleEntry {
    Ref<NavObstacle> obstacle;
    std::array<glm::vec3, 8> built{};
    bool builtCarve = false;
  };

  void AddFloor(NavFloor& floor);
  void RemoveFloor(NavFloor& floor);
  void AddObstacle(NavObstacle& obstacle);
  void RemoveObstacle(NavObstacle& obstacle);
  void AddAgent(NavAgent& agent);
  void RemoveAgent(NavAgent& agent);

  void Step();
  /// Rebuilds when something changed; objects are polled once a frame unless `force`.
  void Update(bool force);
  bool Changed();
  void Swap(NavTileData tile);
  void BuildTriangulation();
  void Bounds();
  /// `refOut` receives the polygon (a Detour dtPolyRef).
  std::optional<glm::vec3> Nearest(const glm::vec3& point, const glm::vec3& halfExtents, int areaMask,
                                   unsigned int* refOut = nullptr) const;
  void MakeCrowd(int capacity);
  void Grow();

  // Crowd membership; agent indices are checked against a generation per slot, which moves
  // whenever its agent leaves, by Leave or by a new crowd.
  bool Join(NavAgent& agent);
  void Leave(NavAgent& agent);
  /// Whether the agent is a member of the crowd, without reading the crowd's own record.
  bool InCrowd(const NavAgent& agent) const;
  dtCrowdAgent* CrowdAgent(const NavAgent& agent) const;
  void RequestTarget(NavAgent& agent);
  void StopMoving(NavAgent& agent);
  void UpdateParams(NavAgent& agent);
  bool Moving(const NavAgent& agent) const;
  glm::vec3 VelocityOf(const NavAgent& agent) const;
  float RemainingDistance(const NavAgent& agent) const;
  /// Caps a joined agent's crowd speed near its path's end and turns avoidance off on the last stretch.
  void Brake(NavAgent& agent);
  bool AsCloseAsItGets(const dtCrowdAgent& ca, float left) const;
  void MoveAgents(float dt);
  struct LiveAgent;
  /// Asks for the memory of the agents a few places after `i` in `live`.
  void PrefetchAfter(const std::vector<LiveAgent>& live, size_t i) const;
  glm::vec3 PlacementExtents() const;

  NavBuildSettings settings_;
  std::vector<FloorEntry> floors_;
  std::vector<ObstacleEntry> obstacles_;
  std::vector<Ref<NavAgent>> agents_;
  // agents_ as raw pointers, kept while nothing died and no agent was added or removed since
  // (which forgets them): the per-frame walks read no tokens.
  struct LiveAgent {
    NavAgent* agent;
    Transform* transform;
  };
  TreeKept<std::vector<LiveAgent>, TreeVersion::kDeaths> live_;
  bool dirty_ = false;
  int64_t lastPollFrame_ = -1;
  int buildCount_ = 0;
  int hookId_ = 0;

  dtNavMesh* mesh_ = nullptr;
  dtNavMeshQuery* query_ = nullptr;
  dtCrowd* crowd_ = nullptr;
  int crowdCapacity_ = 0;
  int crowdCount_ = 0;
  std::vector<uint32_t> slotGeneration_;
  NavTriangulation triangulation_;
  glm::vec3 boundsMin_{0}, boundsMax_{0};
};

}  // namespace engine
