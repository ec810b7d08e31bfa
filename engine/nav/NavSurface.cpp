#include "engine/nav/NavSurface.h"

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/gtc/constants.hpp>
#include <limits>
#include <type_traits>

#include "engine/Assert.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavFloor.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/nav/NavObstacle.h"

namespace engine {
namespace {

static_assert(std::is_same_v<dtPolyRef, unsigned int>, "NavSurface::Nearest hands out 32-bit polygon references");

constexpr int kQueryNodes = 2048;
constexpr int kFirstCrowdCapacity = 64;
/// [Units: m] An agent whose path is this short has arrived, whatever its stopping distance.
constexpr float kArriveDistance = 0.05f;
/// [Units: m] How much farther than the closest it could get an agent with an occupied
/// destination may stop.
constexpr float kArriveSlack = 0.1f;
/// [Units: m] Path length left below which an agent heads straight for its destination.
constexpr float kFinalApproach = 0.75f;
/// [Units: m/s] Slower than this an agent keeps its heading instead of turning to its velocity.
constexpr float kTurnSpeedFloor = 0.05f;
/// [Units: m] A transform farther than this from where the crowd put it was moved from outside.
constexpr float kMovedFromOutside = 1e-3f;
/// Straight-path corners looked at when measuring the remaining distance.
constexpr int kMaxStraightPath = 64;

const float* F(const glm::vec3& v) { return &v.x; }
glm::vec3 V(const float* f) { return {f[0], f[1], f[2]}; }

std::string Describe(const glm::vec3& v) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
  return text;
}

dtQueryFilter FilterFor(int areaMask) {
  dtQueryFilter filter;
  filter.setIncludeFlags(static_cast<unsigned short>(static_cast<unsigned>(areaMask) & 0xffffu));
  filter.setExcludeFlags(0);
  return filter;
}

/// Keeps the polygon point nearest a point by straight-line distance (Detour's own nearest-poly
/// search ranks points over a polygon by height alone).
class NearestPolyQuery final : public dtPolyQuery {
 public:
  NearestPolyQuery(const dtNavMeshQuery& query, const glm::vec3& point) : query_(query), point_(point) {}
  void process(const dtMeshTile*, dtPoly**, dtPolyRef* refs, int count) override {
    for (int i = 0; i < count; ++i) {
      float closest[3];
      bool over = false;
      if (dtStatusFailed(query_.closestPointOnPoly(refs[i], F(point_), closest, &over))) continue;
      const glm::vec3 c = V(closest);
      const glm::vec3 d = c - point_;
      const float distance = glm::dot(d, d);
      if (distance < best) {
        best = distance;
        ref = refs[i];
        nearest = c;
      }
    }
  }
  float best = std::numeric_limits<float>::infinity();
  dtPolyRef ref = 0;
  glm::vec3 nearest{0};

 private:
  const dtNavMeshQuery& query_;
  glm::vec3 point_;
};

dtCrowdAgentParams ParamsOf(const NavAgent& agent, float maxSpeed, bool avoid = true) {
  dtCrowdAgentParams p{};
  // Fields read from content bypass the setters' limits.
  p.radius = agent.CrowdRadius();
  p.height = std::max(agent.Height(), 0.01f);
  p.maxAcceleration = std::max(agent.Acceleration(), 0.0f);
  p.maxSpeed = std::max(maxSpeed, 0.0f);
  // The look-ahead follows the agent's own size, and reaches past any neighbour it must keep off.
  const float size = std::max(agent.Radius(), 0.01f);
  p.collisionQueryRange = std::max(size * 12.0f, p.radius * 4.0f);
  p.pathOptimizationRange = size * 30.0f;
  // Separation reaches as far as the collision query (12 radii) and, in a herd this dense,
  // outweighs the pull of a near destination; avoidance and collisions keep agents apart.
  p.separationWeight = 0;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
  if (avoid) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = 0;
  return p;
}

/// Length of the path through the agent's next corners, and whether they reach its target.
float CornerDistance(const dtCrowdAgent& ca, bool& reachesEnd) {
  float length = 0;
  glm::vec3 from = V(ca.npos);
  for (int i = 0; i < ca.ncorners; ++i) {
    const glm::vec3 corner = V(&ca.cornerVerts[i * 3]);
    length += glm::distance(from, corner);
    from = corner;
  }
  reachesEnd = ca.ncorners == 0 || (ca.cornerFlags[ca.ncorners - 1] & DT_STRAIGHTPATH_END) != 0;
  return length;
}

template <size_t N>
bool MovedBeyond(const std::array<glm::vec3, N>& a, const std::array<glm::vec3, N>& b, float threshold) {
  for (size_t i = 0; i < N; ++i)
    if (glm::distance(a[i], b[i]) > threshold) return true;
  return false;
}

}  // namespace

NavSurface::NavSurface() {
  query_ = dtAllocNavMeshQuery();
  hookId_ = Application::Current().AddStageHook(FrameStage::Navigation, [this] { Step(); });
}

NavSurface::~NavSurface() {
  if (Application::Exists()) Application::Current().RemoveStageHook(hookId_);
  for (auto& ref : agents_)
    if (NavAgent* agent = ref.Get()) agent->crowdIndex_ = -1;
  dtFreeCrowd(crowd_);
  dtFreeNavMeshQuery(query_);
  dtFreeNavMesh(mesh_);
}

NavSurface& NavSurface::Current() { return Application::Current().GetService<NavSurface>(); }

void NavSurface::Settings(const NavBuildSettings& settings) {
  if (Result<void> checked = settings.Check(); !checked) {
    Log::Error("NavSurface: settings refused: " + checked.Error());
    return;
  }
  settings_ = settings;
  dirty_ = true;
}

std::optional<glm::vec3> NavSurface::SamplePosition(const glm::vec3& point, float maxDistance, int areaMask) {
  Update(false);
  if (!mesh_ || !(maxDistance >= 0) || !std::isfinite(maxDistance)) return std::nullopt;
  auto nearest = Nearest(point, glm::vec3(maxDistance), areaMask);
  if (!nearest || glm::distance(*nearest, point) > maxDistance) return std::nullopt;
  return nearest;
}

const NavTriangulation& NavSurface::Triangulation() {
  Update(false);
  return triangulation_;
}

bool NavSurface::HasSurface() {
  Update(false);
  return mesh_ != nullptr;
}

int NavSurface::CrowdSize() const { return crowdCount_; }

void NavSurface::Refresh() { Update(true); }

void NavSurface::Update(bool force) {
  const int64_t frame = Time::FrameCount();
  if (!dirty_ && !force && lastPollFrame_ == frame) return;
  lastPollFrame_ = frame;
  if (dirty_ || Changed()) Rebuild();
}

bool NavSurface::Changed() {
  bool changed = false;
  const float threshold = settings_.moveThreshold;
  changed |= std::erase_if(floors_, [](const FloorEntry& e) { return !e.floor; }) > 0;
  changed |= std::erase_if(obstacles_, [](const ObstacleEntry& e) { return !e.obstacle; }) > 0;
  for (const FloorEntry& e : floors_)
    if (e.floor->area != e.builtArea || MovedBeyond(e.floor->WalkableFace(), e.built, threshold)) return true;
  for (const ObstacleEntry& e : obstacles_) {
    if (e.obstacle->carve != e.builtCarve) return true;
    if (e.builtCarve && MovedBeyond(e.obstacle->Corners(), e.built, threshold)) return true;
  }
  return changed;
}

void NavSurface::AddFloor(NavFloor& floor) {
  floors_.push_back(FloorEntry{Ref<NavFloor>(floor)});
  dirty_ = true;
}

void NavSurface::RemoveFloor(NavFloor& floor) {
  std::erase_if(floors_, [&](const FloorEntry& e) { return !e.floor || e.floor == &floor; });
  dirty_ = true;
}

void NavSurface::AddObstacle(NavObstacle& obstacle) {
  obstacles_.push_back(ObstacleEntry{Ref<NavObstacle>(obstacle)});
  dirty_ = true;
}

void NavSurface::RemoveObstacle(NavObstacle& obstacle) {
  std::erase_if(obstacles_, [&](const ObstacleEntry& e) { return !e.obstacle || e.obstacle == &obstacle; });
  dirty_ = true;
}

void NavSurface::AddAgent(NavAgent& agent) {
  for (const auto& ref : agents_)
    if (ref == &agent) return;
  agents_.emplace_back(agent);
  live_.Forget();
  // While a build is pending the current surface may be stale; the build places the agent.
  if (!dirty_ && mesh_) Join(agent);
}

void NavSurface::RemoveAgent(NavAgent& agent) {
  Leave(agent);
  std::erase_if(agents_, [&](const Ref<NavAgent>& ref) { return !ref || ref == &agent; });
  live_.Forget();
}

void NavSurface::Rebuild() {
  dirty_ = false;
  std::erase_if(floors_, [](const FloorEntry& e) { return !e.floor; });
  std::erase_if(obstacles_, [](const ObstacleEntry& e) { return !e.obstacle; });

  NavBuildInput input;
  input.settings = settings_;
  for (FloorEntry& e : floors_) {
    e.built = e.floor->WalkableFace();
    e.builtArea = e.floor->area;
    if (e.builtArea < 0 || e.builtArea >= NavMeshBuilder::MaxAreas) {
      Log::Error("NavFloor '" + e.floor->Name() + "': area " + std::to_string(e.builtArea) + " is outside 0 .. " +
                 std::to_string(NavMeshBuilder::MaxAreas - 1) + "; the floor is left out of the surface");
      continue;
    }
    input.floors.push_back(NavFloorQuad{e.built, e.builtArea});
  }
  for (ObstacleEntry& e : obstacles_) {
    e.built = e.obstacle->Corners();
    e.builtCarve = e.obstacle->carve;
    if (!e.builtCarve) continue;
    NavObstacleVolume volume;
    std::vector<glm::vec2> ground;
    volume.minY = volume.maxY = e.built[0].y;
    for (const glm::vec3& c : e.built) {
      ground.emplace_back(c.x, c.z);
      volume.minY = std::min(volume.minY, c.y);
      volume.maxY = std::max(volume.maxY, c.y);
    }
    volume.footprint = NavMeshBuilder::ConvexHull(std::move(ground));
    input.obstacles.push_back(std::move(volume));
  }

  NavTileData tile;
  try {
    tile = NavMeshBuilder::Build(input);
  } catch (const NavBuildError& e) {
    Log::Error(std::string("NavSurface: ") + e.what() + "; the previous surface stays");
    return;
  }
  Swap(std::move(tile));
}

void NavSurface::Swap(NavTileData tile) {
  dtNavMesh* next = nullptr;
  if (!tile.Empty()) {
    next = dtAllocNavMesh();
    const int size = tile.Size();
    unsigned char* data = tile.Release();
    if (!next || dtStatusFailed(next->init(data, size, DT_TILE_FREE_DATA))) {
      // A mesh that failed to load never took the data.
      dtFreeNavMesh(next);
      dtFree(data);
      Log::Error("NavSurface: the built surface could not be loaded; the previous surface stays");
      return;
    }
  }

  // Agents leave the old crowd and are placed again on the new surface, keeping their motion.
  std::vector<std::optional<glm::vec3>> velocities(agents_.size());
  for (size_t i = 0; i < agents_.size(); ++i) {
    NavAgent* agent = agents_[i].Get();
    if (!agent) continue;
    if (const dtCrowdAgent* ca = CrowdAgent(*agent)) velocities[i] = V(ca->vel);
    Leave(*agent);
  }

  dtNavMesh* old = mesh_;
  mesh_ = next;
  if (mesh_) {
    query_->init(mesh_, kQueryNodes);
    int capacity = std::max(crowdCapacity_, kFirstCrowdCapacity);
    while (capacity < static_cast<int>(agents_.size())) capacity *= 2;
    MakeCrowd(capacity);
  } else {
    dtFreeCrowd(crowd_);
    crowd_ = nullptr;
    crowdCapacity_ = 0;
  }
  dtFreeNavMesh(old);
  ++buildCount_;
  Bounds();
  BuildTriangulation();

  for (size_t i = 0; i < agents_.size(); ++i) {
    NavAgent* agent = agents_[i].Get();
    if (!agent || !Join(*agent) || !velocities[i]) continue;
    dtCrowdAgent* ca = CrowdAgent(*agent);
    std::copy_n(F(*velocities[i]), 3, ca->vel);
    std::copy_n(F(*velocities[i]), 3, ca->nvel);
  }
}

void NavSurface::Bounds() {
  boundsMin_ = glm::vec3(std::numeric_limits<float>::max());
  boundsMax_ = glm::vec3(std::numeric_limits<float>::lowest());
  if (!mesh_) return;
  const dtNavMesh& mesh = *mesh_;
  for (int t = 0; t < mesh.getMaxTiles(); ++t) {
    const dtMeshTile* tile = mesh.getTile(t);
    if (!tile || !tile->header) continue;
    // A cell of slack: the polygons' bounds are quantised to cells.
    const glm::vec3 slack(settings_.cellSize, settings_.cellHeight, settings_.cellSize);
    boundsMin_ = glm::min(boundsMin_, V(tile->header->bmin) - slack);
    boundsMax_ = glm::max(boundsMax_, V(tile->header->bmax) + slack);
  }
}

void NavSurface::BuildTriangulation() {
  triangulation_ = {};
  if (!mesh_) return;
  const dtNavMesh& mesh = *mesh_;
  for (int t = 0; t < mesh.getMaxTiles(); ++t) {
    const dtMeshTile* tile = mesh.getTile(t);
    if (!tile || !tile->header) continue;
    // Polygon corners are shared between polygons; the detail vertices inside each are not.
    const int base = static_cast<int>(triangulation_.vertices.size());
    const int vertCount = tile->header->vertCount;
    for (int i = 0; i < vertCount; ++i) triangulation_.vertices.push_back(V(&tile->verts[i * 3]));
    for (int i = 0; i < tile->header->detailVertCount; ++i)
      triangulation_.vertices.push_back(V(&tile->detailVerts[i * 3]));
    for (int p = 0; p < tile->header->polyCount; ++p) {
      const dtPoly& poly = tile->polys[p];
      if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
      const dtPolyDetail& detail = tile->detailMeshes[p];
      for (int j = 0; j < detail.triCount; ++j) {
        const unsigned char* tri = &tile->detailTris[(detail.triBase + static_cast<unsigned>(j)) * 4];
        for (int k = 0; k < 3; ++k) {
          const int index = tri[k] < poly.vertCount ? poly.verts[tri[k]]
                                                    : vertCount + static_cast<int>(detail.vertBase) + tri[k] - poly.vertCount;
          triangulation_.indices.push_back(base + index);
        }
        triangulation_.areas.push_back(poly.getArea());
      }
    }
  }
}

dtCrowdAgentParams NavSurface::CrowdParams(const NavAgent& agent) { return ParamsOf(agent, agent.Speed()); }

void NavSurface::TuneAvoidance(dtObstacleAvoidanceParams& avoidance) {
  // The coarsest adaptive sampling: in a herd as dense as the arena's (40 in 60 m²) finer
  // sampling made agents more hesitant and let more of them hold each other up.
  avoidance.velBias = 0.5f;
  avoidance.adaptiveDivs = 5;
  avoidance.adaptiveRings = 2;
  avoidance.adaptiveDepth = 1;
}

void NavSurface::MakeCrowd(int capacity) {
  if (!crowd_) crowd_ = dtAllocCrowd();
  crowd_->init(capacity, std::max(settings_.agentRadius, 0.5f), mesh_);
  dtObstacleAvoidanceParams avoidance = *crowd_->getObstacleAvoidanceParams(0);
  TuneAvoidance(avoidance);
  crowd_->setObstacleAvoidanceParams(0, &avoidance);
  crowdCapacity_ = capacity;
  crowdCount_ = 0;
  // A new crowd has no members: no agent placed before may take itself for one.
  for (uint32_t& generation : slotGeneration_) ++generation;
  if (slotGeneration_.size() < static_cast<size_t>(capacity)) slotGeneration_.resize(static_cast<size_t>(capacity), 0);
}

void NavSurface::Grow() {
  std::vector<Ref<NavAgent>> members;
  for (auto& ref : agents_)
    if (NavAgent* agent = ref.Get(); agent && CrowdAgent(*agent)) {
      members.push_back(ref);
      Leave(*agent);
    }
  MakeCrowd(crowdCapacity_ * 2);
  for (auto& ref : members)
    if (NavAgent* agent = ref.Get()) Join(*agent);
}

std::optional<glm::vec3> NavSurface::Nearest(const glm::vec3& point, const glm::vec3& halfExtents, int areaMask,
                                              unsigned int* refOut) const {
  if (!mesh_ || !std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return std::nullopt;
  // Detour walks every tile cell a query box covers, so a box reaching far past the surface
  // would cost a great deal for nothing: cut it to the surface's bounds first.
  const glm::vec3 low = glm::max(point - halfExtents, boundsMin_);
  const glm::vec3 high = glm::min(point + halfExtents, boundsMax_);
  if (glm::any(glm::greaterThan(low, high))) return std::nullopt;
  const glm::vec3 center = (low + high) * 0.5f, half = (high - low) * 0.5f;
  const dtQueryFilter filter = FilterFor(areaMask);
  NearestPolyQuery nearest(*query_, point);
  if (dtStatusFailed(query_->queryPolygons(F(center), F(half), &filter, &nearest)) || nearest.ref == 0)
    return std::nullopt;
  if (refOut) *refOut = nearest.ref;
  return nearest.nearest;
}

glm::vec3 NavSurface::PlacementExtents() const {
  return {settings_.placementDistance, std::max(settings_.agentHeight, settings_.placementDistance * 0.5f),
          settings_.placementDistance};
}

bool NavSurface::InCrowd(const NavAgent& agent) const {
  const int index = agent.crowdIndex_;
  return crowd_ && index >= 0 && index < crowdCapacity_ &&
         slotGeneration_[static_cast<size_t>(index)] == agent.crowdGeneration_;
}

dtCrowdAgent* NavSurface::CrowdAgent(const NavAgent& agent) const {
  if (!InCrowd(agent)) return nullptr;
  dtCrowdAgent* ca = crowd_->getEditableAgent(agent.crowdIndex_);
  HERD_ASSERT(ca && ca->active);
  return ca && ca->active ? ca : nullptr;
}

bool NavSurface::Join(NavAgent& agent) {
  if (!mesh_ || !crowd_) return false;
  if (CrowdAgent(agent)) return true;
  Transform& transform = agent.transform();
  dtPolyRef ref = 0;
  const auto placed = Nearest(transform.Position(), PlacementExtents(), AllAreas, &ref);
  if (!placed) {
    if (!agent.warnedUnplaced_) {
      char distance[32];
      std::snprintf(distance, sizeof distance, "%g", settings_.placementDistance);
      Log::Warning("NavAgent '" + agent.Name() + "': no walkable point within " + distance + " m of " +
                   Describe(transform.Position()) + "; it waits off the surface");
    }
    agent.warnedUnplaced_ = true;
    return false;
  }
  if (crowdCount_ >= crowdCapacity_) Grow();
  agent.crowdSpeed_ = agent.Speed();
  agent.crowdAvoids_ = true;
  const dtCrowdAgentParams params = ParamsOf(agent, agent.crowdSpeed_);
  const int index = crowd_->addAgent(F(*placed), &params);
  if (index < 0) return false;
  agent.crowdIndex_ = index;
  agent.crowdGeneration_ = slotGeneration_[static_cast<size_t>(index)];
  agent.warnedUnplaced_ = false;
  ++crowdCount_;
  transform.Position(*placed);
  agent.placedPosition_ = transform.Position();
  if (agent.hasDestination_ && !agent.stopped_) RequestTarget(agent);
  return true;
}

void NavSurface::Leave(NavAgent& agent) {
  if (CrowdAgent(agent)) {
    crowd_->removeAgent(agent.crowdIndex_);
    ++slotGeneration_[static_cast<size_t>(agent.crowdIndex_)];
    --crowdCount_;
  }
  agent.crowdIndex_ = -1;
  agent.targetPlaced_ = false;
}

void NavSurface::RequestTarget(NavAgent& agent) {
  if (!CrowdAgent(agent)) return;
  dtPolyRef ref = 0;
  auto target = Nearest(agent.destination_, PlacementExtents(), AllAreas, &ref);
  // Far off the surface: head for the surface's nearest point all the same.
  if (!target) target = Nearest(agent.destination_, glm::vec3(std::numeric_limits<float>::max()), AllAreas, &ref);
  if (!target) return;
  agent.target_ = *target;
  agent.targetPlaced_ = true;
  crowd_->requestMoveTarget(agent.crowdIndex_, ref, F(*target));
}

void NavSurface::StopMoving(NavAgent& agent) {
  if (CrowdAgent(agent)) crowd_->resetMoveTarget(agent.crowdIndex_);
}

void NavSurface::UpdateParams(NavAgent& agent) {
  if (!CrowdAgent(agent)) return;
  agent.crowdSpeed_ = agent.Speed();
  agent.crowdAvoids_ = true;
  const dtCrowdAgentParams params = ParamsOf(agent, agent.crowdSpeed_);
  crowd_->updateAgentParameters(agent.crowdIndex_, &params);
}

bool NavSurface::Moving(const NavAgent& agent) const {
  const dtCrowdAgent* ca = CrowdAgent(agent);
  if (!ca || !agent.hasDestination_ || !agent.targetPlaced_) return false;
  if (agent.stopped_) return true;
  return ca->targetState != DT_CROWDAGENT_TARGET_NONE && ca->targetState != DT_CROWDAGENT_TARGET_FAILED;
}

glm::vec3 NavSurface::VelocityOf(const NavAgent& agent) const {
  const dtCrowdAgent* ca = CrowdAgent(agent);
  return ca ? V(ca->vel) : glm::vec3(0);
}

float NavSurface::RemainingDistance(const NavAgent& agent) const {
  if (!agent.everDestination_) return 0;
  const glm::vec3 goal = agent.targetPlaced_ ? agent.target_ : agent.destination_;
  const dtCrowdAgent* ca = CrowdAgent(agent);
  if (!ca || !agent.hasDestination_ || ca->targetState != DT_CROWDAGENT_TARGET_VALID)
    return glm::distance(agent.transform().Position(), goal);
  float points[kMaxStraightPath * 3];
  int count = 0;
  const dtPathCorridor& corridor = ca->corridor;
  if (dtStatusFailed(query_->findStraightPath(ca->npos, corridor.getTarget(), corridor.getPath(),
                                              corridor.getPathCount(), points, nullptr, nullptr, &count,
                                              kMaxStraightPath)) ||
      count == 0)
    return glm::distance(V(ca->npos), goal);
  float length = 0;
  glm::vec3 from = V(ca->npos);
  for (int i = 0; i < count; ++i) {
    const glm::vec3 p = V(&points[i * 3]);
    length += glm::distance(from, p);
    from = p;
  }
  // A path with more corners than looked at: the rest counted as the crow flies.
  return length + glm::distance(from, V(corridor.getTarget()));
}

void NavSurface::Step() {
  Update(true);
  const std::vector<LiveAgent>& live = live_.Get([this](std::vector<LiveAgent>& agents) {
    std::erase_if(agents_, [](const Ref<NavAgent>& ref) { return !ref; });
    agents.clear();
    for (const Ref<NavAgent>& ref : agents_) agents.push_back({ref.Get(), &ref->transform()});
  });
  if (!crowd_) return;
  const float dt = Time::DeltaTime();
  // One walk joins each agent (again, if code moved it) and brakes it: braking an agent reads
  // only its own path, so it need not wait for the others' joins.
  for (size_t i = 0; i < live.size(); ++i) {
    PrefetchAfter(live, i);
    NavAgent* agent = live[i].agent;
    if (!CrowdAgent(*agent)) {
      Join(*agent);
    } else if (glm::distance(live[i].transform->Position(), agent->placedPosition_) > kMovedFromOutside) {
      Leave(*agent);
      Join(*agent);
    }
    if (dt > 0) Brake(*agent);
  }
  if (dt <= 0) return;
  crowd_->update(dt, nullptr);
  MoveAgents(dt);
}

// The herd's agents, their transforms and crowd records lie all over the heap: a walk asks for
// an agent and its transform four places ahead and for its crowd record two ahead, once the
// agent itself has arrived, so that the loads overlap instead of coming one after another.
void NavSurface::PrefetchAfter(const std::vector<LiveAgent>& live, size_t i) const {
  constexpr size_t kAgentsAhead = 4, kRecordsAhead = 2;
  if (i + kAgentsAhead < live.size()) {
    live[i + kAgentsAhead].agent->Prefetch();
    live[i + kAgentsAhead].transform->Prefetch();
  }
  if (i + kRecordsAhead < live.size()) {
    const int index = live[i + kRecordsAhead].agent->crowdIndex_;
    if (!crowd_ || index < 0 || index >= crowdCapacity_) return;
    const dtCrowdAgent* ca = crowd_->getAgent(index);
    __builtin_prefetch(ca);
    __builtin_prefetch(ca->npos);
    __builtin_prefetch(&ca->targetState);
    __builtin_prefetch(ca->cornerVerts);
  }
}

void NavSurface::Brake(NavAgent& agent) {
  const dtCrowdAgent* ca = CrowdAgent(agent);
  if (!ca) return;
  float speed = agent.Speed();
  bool avoid = true;
  if (agent.hasDestination_ && !agent.stopped_ && ca->targetState == DT_CROWDAGENT_TARGET_VALID) {
    bool reachesEnd = false;
    const float left = CornerDistance(*ca, reachesEnd);
    if (reachesEnd) {
      // The crowd slows down only within two radii of the path's end, and not for a stopping
      // distance: cap the speed so that the agent can still stop where it should.
      if (agent.Acceleration() > 0)
        speed = std::min(speed, std::sqrt(2 * agent.Acceleration() * std::max(left - agent.StoppingDistance(), 0.0f)));
      // Avoidance keeps an agent a radius off the surface's edges, so on the last stretch it
      // would circle a destination at an edge instead of reaching it. Collisions between agents
      // are still resolved.
      avoid = left > std::max(kFinalApproach, agent.StoppingDistance() + agent.CrowdRadius() * 2);
    }
  }
  if (std::abs(speed - agent.crowdSpeed_) > 1e-3f || avoid != agent.crowdAvoids_) {
    agent.crowdSpeed_ = speed;
    agent.crowdAvoids_ = avoid;
    const dtCrowdAgentParams params = ParamsOf(agent, speed, avoid);
    crowd_->updateAgentParameters(agent.crowdIndex_, &params);
  }
}

bool NavSurface::AsCloseAsItGets(const dtCrowdAgent& ca, float left) const {
  // Two agents sent to nearly the same spot would push each other round it for ever: an agent
  // whose destination lies under a neighbour stops once it is as close as that neighbour lets it.
  const glm::vec3 target = V(ca.corridor.getTarget());
  for (int i = 0; i < ca.nneis; ++i) {
    const dtCrowdAgent* other = crowd_->getAgent(ca.neis[i].idx);
    if (!other || !other->active) continue;
    const glm::vec3 at = V(other->npos);
    const float covered = ca.params.radius + other->params.radius - std::hypot(at.x - target.x, at.z - target.z);
    if (covered > 0 && left <= covered + kArriveSlack) return true;
  }
  return false;
}

void NavSurface::MoveAgents(float dt) {
  // The agents as the step found them: nothing dies between the two walks.
  const std::vector<LiveAgent>& live = live_.Value();
  for (size_t i = 0; i < live.size(); ++i) {
    PrefetchAfter(live, i);
    NavAgent* agent = live[i].agent;
    const dtCrowdAgent* ca = CrowdAgent(*agent);
    if (!ca) continue;
    Transform& transform = *live[i].transform;
    // A herd at the root or under containers has its world values in its local ones: one walk
    // up the parents then stands for the five that world reads and writes would take.
    const bool local = transform.WorldIsLocal();
    const glm::vec3 at = V(ca->npos);
    if (local) {
      transform.LocalPosition(at);
      agent->placedPosition_ = at;
    } else {
      transform.Position(at);
      agent->placedPosition_ = transform.Position();
    }

    const glm::vec3 velocity = V(ca->vel);
    if (agent->angularSpeed_ > 0 && std::hypot(velocity.x, velocity.z) > kTurnSpeedFloor) {
      const glm::quat rotation = local ? transform.LocalRotation() : transform.Rotation();
      const glm::vec3 forward = rotation * Transform::Forward;
      float turn = std::atan2(velocity.x, velocity.z) - std::atan2(forward.x, forward.z);
      turn = std::remainder(turn, glm::two_pi<float>());
      const float most = glm::radians(agent->angularSpeed_) * dt;
      turn = std::clamp(turn, -most, most);
      const glm::quat turned = glm::angleAxis(turn, Transform::Up) * rotation;
      if (local) transform.LocalRotation(turned);
      else transform.Rotation(turned);
    }

    if (agent->hasDestination_ && !agent->stopped_ && ca->targetState == DT_CROWDAGENT_TARGET_VALID) {
      bool reachesEnd = false;
      const float left = CornerDistance(*ca, reachesEnd);
      if (reachesEnd && (left <= std::max(agent->stoppingDistance_, kArriveDistance) || AsCloseAsItGets(*ca, left))) {
        crowd_->resetMoveTarget(agent->crowdIndex_);
        agent->hasDestination_ = false;
      }
    }
  }
}

}  // namespace engine
