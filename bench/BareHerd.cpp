/*
 * Rebuilds a running scene's navigation and trigger work on plain Detour and Bullet, so its cost
 * can be timed beside the engine's. The constructor builds a nav mesh, a crowd and a collision
 * world from the scene. Mirror then copies the state of the game's crowd into the walkers, and
 * Step advances the crowd, moves the capsules after it and counts new overlaps. Walkers are
 * gathered only at construction, so a reloaded scene needs a new object. Call Mirror before each
 * Step, outside any timing, or the two crowds drift apart.
 */
#include "BareHerd.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <stdexcept>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavFloor.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/nav/NavObstacle.h"
#include "engine/nav/NavSurface.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/ShapeQueries.h"

namespace herd::bench {
namespace {

// What the engine's navigation and trigger code settle on (NavSurface, Physics).
constexpr int kQueryNodes = 2048;
// Slack granted only to a pair that touched in the previous step, so a pair hovering at the border
// is not counted as a new overlap again and again.
constexpr float kTriggerSlop = 0.01f;
// Half extents of the search box: a polygon is looked for up to 2 units away in x and z, and 4 in
// y.
const float kPlacementExtents[3] = {2, 4, 2};

btVector3 Bt(const glm::vec3& v) { return {v.x, v.y, v.z}; }

// Gathers the build input from the scene's floors and carving obstacles, with the current
// surface's own settings, so a NavSurface must already exist.
engine::NavBuildInput SurfaceInput(const engine::Application& app) {
  engine::NavBuildInput input;
  input.settings = engine::NavSurface::Current().Settings();
  for (engine::NavFloor* floor : app.FindAll<engine::NavFloor>()) input.floors.push_back({floor->WalkableFace(), floor->area});
  for (engine::NavObstacle* obstacle : app.FindAll<engine::NavObstacle>()) {
    if (!obstacle->carve) continue;
    engine::NavObstacleVolume volume;
    std::vector<glm::vec2> ground;
    const auto corners = obstacle->Corners();
    // The height range starts from a real corner rather than from zero, which would stretch the
    // volume of an obstacle standing wholly above or below y = 0.
    volume.minY = volume.maxY = corners[0].y;
    for (const glm::vec3& c : corners) {
      ground.emplace_back(c.x, c.z);
      volume.minY = std::min(volume.minY, c.y);
      volume.maxY = std::max(volume.maxY, c.y);
    }
    // The corners were flattened to x and z, so upper and lower ones may coincide or lie inside
    // the outline; the hull reduces them to one convex footprint.
    volume.footprint = engine::NavMeshBuilder::ConvexHull(std::move(ground));
    input.obstacles.push_back(std::move(volume));
  }
  return input;
}

}  // namespace

struct BareHerd::Impl {
  struct Dispatcher final : btCollisionDispatcher {
    explicit Dispatcher(btCollisionConfiguration* configuration) : btCollisionDispatcher(configuration) {}
    // Bullet's near callback is a plain function that is handed only the dispatcher, so this
    // pointer is its way back to the shapes and the step counter.
    Impl* impl = nullptr;
  };
  // The crowd parameters and move target are the game's crowd's own for the agent, so the
  // crowd's work is the same: speed capped near the end of a path, avoidance off on the last
  // stretch, a room that changes as the animal grows and hunts, targets dropped on arrival.
  struct Walker {
    engine::Ref<engine::NavAgent> agent;
    engine::Ref<engine::CapsuleCollider> capsule;
    // Slot in this crowd, not the game's; -1 while the animal has a capsule but no crowd agent.
    int index;
    dtCrowdAgentParams params;
    bool moving;
    glm::vec3 destination;
    glm::vec3 centre;  // of the capsule, from the agent's position
  };

  // Pairs keep the step in which they last touched, so a new overlap is one comparison.
  static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo&) {
    Impl& m = *static_cast<Dispatcher&>(dispatcher).impl;
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    // Zero means the pair has never touched. A touch in step 5 stores 5: in step 6, 5 + 1 == 6
    // marks it as continuing, but if step 6 misses, a touch in step 7 counts as new.
    const bool was = pair.m_internalTmpValue != 0 && pair.m_internalTmpValue + 1 == m.step;
    if (pair.m_internalTmpValue == m.step ||
        !engine::ShapesOverlap(m.shapes[size_t(a->getUserIndex())], m.shapes[size_t(b->getUserIndex())],
                               was ? kTriggerSlop : 0.0f))
      return;
    if (!was) ++m.newOverlaps;
    pair.m_internalTmpValue = m.step;
  }

  explicit Impl(engine::Application& app) {
    dispatcher.impl = this;
    dispatcher.setNearCallback(&NearCallback);
    world.setForceUpdateAllAabbs(false);

    engine::NavTileData tile = engine::NavMeshBuilder::Build(SurfaceInput(app));
    // The size is read before Release hands the data over, because the order in which call
    // arguments are evaluated is unspecified. DT_TILE_FREE_DATA makes the mesh the owner of that
    // data.
    const int size = tile.Size();
    if (tile.Empty() || dtStatusFailed(mesh->init(tile.Release(), size, DT_TILE_FREE_DATA)))
      throw std::runtime_error("bare herd: no surface");
    query->init(mesh, kQueryNodes);

    // Every agent, a stopped one too: an animal just eaten has left the crowd but keeps its
    // capsule in the world until its object goes inactive, and the baseline keeps it likewise.
    std::vector<engine::NavAgent*> agents = app.FindAll<engine::NavAgent>(true);
    // One slot per agent is enough, since a walker holds at most one at a time; the minimum of 1
    // covers a scene without agents.
    crowd->init(std::max<int>(int(agents.size()), 1), std::max(engine::NavSurface::Current().Settings().agentRadius, 0.5f), mesh);
    dtObstacleAvoidanceParams avoidance = *crowd->getObstacleAvoidanceParams(0);
    engine::NavSurface::TuneAvoidance(avoidance);
    crowd->setObstacleAvoidanceParams(0, &avoidance);

    for (engine::BoxCollider* box : app.FindAll<engine::BoxCollider>()) {
      if (box->IsTrigger()) continue;
      const engine::ColliderGeometry g = box->Geometry();
      const engine::Transform& t = box->transform();
      const glm::vec3 centre = t.Position() + t.Rotation() * g.center;
      auto shape = std::make_unique<btBoxShape>(Bt(g.halfExtents));
      auto object = std::make_unique<btCollisionObject>();
      object->setCollisionShape(shape.get());
      object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
      // Bullet's quaternion takes x, y, z, w, while glm's constructor takes w first, as in the
      // identity given to the capsules below.
      object->setWorldTransform(btTransform(btQuaternion(t.Rotation().x, t.Rotation().y, t.Rotation().z, t.Rotation().w), Bt(centre)));
      // Leaving the static group out of the mask keeps boxes from pairing with each other; only
      // pairs that include a capsule reach the near callback.
      Add(std::move(shape), std::move(object), {g, centre, t.Rotation()}, btBroadphaseProxy::StaticFilter,
          btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    }

    for (engine::NavAgent* agent : agents) {
      auto* capsule = agent->GetComponent<engine::CapsuleCollider>();
      const glm::vec3 at = agent->transform().Position();
      dtQueryFilter filter;
      dtPolyRef ref = 0;
      float nearest[3];
      const float point[3] = {at.x, at.y, at.z};
      if (!capsule || !capsule->ActiveAndEnabled()) continue;
      const dtCrowdAgentParams params = engine::NavSurface::CrowdParams(*agent);
      int index = -1;
      // Without a record in the game's crowd, or a polygon within reach, the index stays -1 and
      // the animal still gets its capsule.
      if (engine::NavSurface::Current().CrowdRecord(*agent) &&
          dtStatusSucceed(query->findNearestPoly(point, kPlacementExtents, &filter, &ref, nearest)) && ref)
        index = crowd->addAgent(nearest, &params);
      const engine::ColliderGeometry g = capsule->Geometry();
      // Bullet measures a capsule between the centres of its end caps: height 2 and radius 0.5
      // give 1, while height 0.8 gives -0.2, clamped to 0, a sphere.
      const float segment = std::max(g.height - 2 * g.radius, 0.0f);
      auto shape = std::make_unique<btCapsuleShape>(g.radius, segment);
      auto ghost = std::make_unique<btGhostObject>();
      ghost->setCollisionShape(shape.get());
      ghost->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
      // With forced bounding box updates off, Bullet refreshes only active objects, and these
      // capsules are moved by hand.
      ghost->setActivationState(DISABLE_DEACTIVATION);
      ghost->setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(at + g.center)));
      Add(std::move(shape), std::move(ghost), {g, at + g.center, glm::quat(1, 0, 0, 0)},
          btBroadphaseProxy::SensorTrigger, btBroadphaseProxy::AllFilter);
      // NaN equals nothing, so the first real destination cannot be taken for an unchanged one.
      walkers.push_back({agent, engine::Ref<engine::CapsuleCollider>(capsule), index, params, false, glm::vec3(NAN), g.center});
      // Kept in step with walkers: entry i of both belongs to the same animal.
      capsules.push_back(objects.back().get());
    }
  }

  // An agent the game put back into its crowd joins again where the game's stands.
  bool Join(Walker& w, const float* at) {
    dtQueryFilter filter;
    dtPolyRef ref = 0;
    float nearest[3];
    // Detour can report success with a zero reference when nothing lies in the box, so both are
    // checked.
    if (dtStatusFailed(query->findNearestPoly(at, kPlacementExtents, &filter, &ref, nearest)) || !ref) return false;
    w.index = crowd->addAgent(nearest, &w.params);
    // A fresh slot has no target, so clearing this makes Mirror request the destination again.
    w.moving = false;
    return w.index >= 0;
  }

  void Add(std::unique_ptr<btCollisionShape> shape, std::unique_ptr<btCollisionObject> object,
           const engine::PlacedShape& placed, int group, int mask) {
    // The user index is the object's position in shapes. Entries are never erased, even when an
    // object leaves the world, so the indices stay valid.
    object->setUserIndex(int(shapes.size()));
    shapes.push_back(placed);
    world.addCollisionObject(object.get(), group, mask);
    btShapes.push_back(std::move(shape));
    objects.push_back(std::move(object));
  }

  ~Impl() {
    // The objects are declared after the world and so destroyed before it; they must leave it
    // first, or it would be left holding dangling pointers.
    for (auto& o : objects) world.removeCollisionObject(o.get());
    dtFreeCrowd(crowd);
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
  }

  void Mirror() {
    const engine::NavSurface& surface = engine::NavSurface::Current();
    for (size_t i = 0; i < walkers.size();) {
      Walker& w = walkers[i];
      const dtCrowdAgent* game = w.agent ? surface.CrowdRecord(*w.agent) : nullptr;
      // An eaten animal's agent leaves the crowd at once, its capsule the world when the
      // object goes inactive a moment later: the game keeps neither, nor does the baseline.
      if (!game && w.index >= 0) {
        crowd->removeAgent(w.index);
        w.index = -1;
      }
      if (!(w.capsule && w.capsule->ActiveAndEnabled())) {
        if (w.index >= 0) crowd->removeAgent(w.index);
        world.removeCollisionObject(capsules[i]);
        // The last walker fills the gap and i stays put, so that walker is examined next. With
        // four walkers, dropping number 1 moves number 3 into its place.
        walkers[i] = walkers.back();
        walkers.pop_back();
        capsules[i] = capsules.back();
        capsules.pop_back();
        continue;
      }
      ++i;
      if (!game) continue;
      // A failed join leaves the index at -1, so the next Mirror tries again.
      if (w.index < 0 && !Join(w, game->npos)) continue;
      if (!SameParams(game->params, w.params)) {
        w.params = game->params;
        crowd->updateAgentParameters(w.index, &w.params);
      }
      if (game->targetState == DT_CROWDAGENT_TARGET_NONE || game->targetState == DT_CROWDAGENT_TARGET_FAILED) {
        if (w.moving) crowd->resetMoveTarget(w.index);
        w.moving = false;
        continue;
      }
      const glm::vec3 d(game->targetPos[0], game->targetPos[1], game->targetPos[2]);
      // Requesting an unchanged target would make the crowd plan its path anew, work the game's
      // crowd is not doing.
      if (w.moving && d == w.destination) continue;
      w.destination = d;
      w.moving = true;
      dtQueryFilter filter;
      dtPolyRef ref = 0;
      float nearest[3];
      // Polygon references belong to one mesh, so the game's target is looked up by position in
      // this one.
      if (dtStatusSucceed(query->findNearestPoly(game->targetPos, kPlacementExtents, &filter, &ref, nearest)) && ref)
        crowd->requestMoveTarget(w.index, ref, nearest);
    }
  }

  // Compares exactly, field by field, leaving out userData, which does not affect steering.
  static bool SameParams(const dtCrowdAgentParams& a, const dtCrowdAgentParams& b) {
    return a.radius == b.radius && a.height == b.height && a.maxAcceleration == b.maxAcceleration &&
           a.maxSpeed == b.maxSpeed && a.collisionQueryRange == b.collisionQueryRange &&
           a.pathOptimizationRange == b.pathOptimizationRange && a.separationWeight == b.separationWeight &&
           a.updateFlags == b.updateFlags && a.obstacleAvoidanceType == b.obstacleAvoidanceType &&
           a.queryFilterType == b.queryFilterType;
  }

  void Step(float dt) {
    // Advanced before detection, so the first step is 1 and never matches the zero of an untouched
    // pair.
    ++step;
    crowd->update(dt, nullptr);
    for (size_t i = 0; i < walkers.size(); ++i) {
      if (walkers[i].index < 0) continue;  // eaten: the capsule stays where the agent left it
      const dtCrowdAgent* ca = crowd->getAgent(walkers[i].index);
      const glm::vec3 centre = glm::vec3(ca->npos[0], ca->npos[1], ca->npos[2]) + walkers[i].centre;
      capsules[i]->getWorldTransform().setOrigin(Bt(centre));
      // Both copies must move: Bullet finds candidate pairs from the object's transform, while the
      // near callback tests the placed shape.
      shapes[size_t(capsules[i]->getUserIndex())].position = centre;
    }
    world.performDiscreteCollisionDetection();
  }

  // Declaration order matters here: the dispatcher needs the configuration, and the world needs
  // all three members above it.
  btDefaultCollisionConfiguration configuration;
  Dispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &configuration};
  // Bullet's world holds plain pointers; this vector and the next own the shapes and objects.
  std::vector<std::unique_ptr<btCollisionShape>> btShapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::vector<engine::PlacedShape> shapes;
  std::vector<btCollisionObject*> capsules;
  std::vector<Walker> walkers;
  int step = 0;
  long newOverlaps = 0;

  dtNavMesh* mesh = dtAllocNavMesh();
  dtNavMeshQuery* query = dtAllocNavMeshQuery();
  dtCrowd* crowd = dtAllocCrowd();
};

BareHerd::BareHerd(engine::Application& app) : impl_(std::make_unique<Impl>(app)) {}
BareHerd::~BareHerd() = default;
void BareHerd::Mirror() { impl_->Mirror(); }
void BareHerd::Step(float dt) { impl_->Step(dt); }
int BareHerd::Agents() const {
  // Walkers without a crowd slot are left out, though their capsules still count in Objects.
  return int(std::count_if(impl_->walkers.begin(), impl_->walkers.end(), [](const auto& w) { return w.index >= 0; }));
}
int BareHerd::Objects() const { return impl_->world.getNumCollisionObjects(); }
long BareHerd::NewOverlaps() const { return impl_->newOverlaps; }

}  // namespace herd::bench
