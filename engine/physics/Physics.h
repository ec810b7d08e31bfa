#pragma once
#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "engine/Application.h"
#include "engine/camera/Camera.h"
#include "engine/Event.h"
#include "engine/Layers.h"
#include "engine/physics/Collision.h"

namespace engine {

class Collider;
class PhysicsBody;

/// One tap of the scene, as the tap stage saw it.
struct TapReport {
  /// [Units: px, origin bottom-left]
  glm::vec2 screenPoint{0};
  Ray ray;
  /// The first collider met (its components have had OnTap), or nothing.
  std::optional<RaycastHit> hit;
};

/// The physics world of the running application, over a Bullet discrete dynamics world. Created
/// on first use (a collider or body becoming active creates it) and hooked into the frame then.
///
/// Physics stage, once per frame, with the frame's scaled delta:
/// 1. kinematic bodies and colliders without a dynamic body are placed where their transforms
///    are now (shapes follow changes of scale and of the object's layer);
/// 2. dynamic bodies advance in equal substeps of at most `SubstepSeconds` (at most
///    `MaxSubsteps` of them; a longer frame runs physics slower), then write their poses back
///    to their transforms, parents before children;
/// 3. each pair of colliders that began to overlap in this step (touching counts), at least one
///    of them a trigger, gets `OnTrigger(other)` on the first collider's object, then on the
///    second's, once per overlap; the first is the one that entered the world earlier, and pairs
///    go in that order too. An overlap lasts while the shapes stay within 1 cm of each other; a
///    pair that separates and touches again reports again, and so does a collider that left the
///    world and came back. Objects and colliders destroyed, disabled or deactivated by an earlier
///    callback of the same pass are skipped.
/// With a zero delta (time scale 0) nothing moves, but overlaps are still detected.
///
/// Tap stage: when the pointer went down this frame and not over the interface, a ray from the
/// main camera through the pointer picks the first collider (triggers included, every layer);
/// its object's components get `OnTap`. Then `Tapped` reports the tap, whatever it met, so a
/// game can pick by its own rules what a ray through a collider would miss.
///
/// Layers: an object's layer (0-31) is its collision group; two colliders touch only when the
/// layer collision matrix lets their layers meet (all pairs by default); the solid colliders of
/// a body meet others with the layer of the body's object, triggers and rays use each collider's
/// own object's layer. Within one body, and among body-less colliders of one object, colliders
/// never report each other.
///
/// Queries see colliders where the last physics stage put them; a collider enabled or changed
/// since is placed at once.
class Physics final : public Service {
 public:
  /// [Units: s]
  static constexpr float SubstepSeconds = 1.0f / 60.0f;
  static constexpr int MaxSubsteps = 8;
  /// [Units: m] Rays are cut at this length.
  static constexpr float MaxRayDistance = 10000.0f;

  Physics();
  ~Physics() override;

  /// The application's physics world, created if needed.
  static Physics& Current() { return Application::Current().GetService<Physics>(); }

  /// [Units: m/s²] (0, -9.81, 0) by default.
  glm::vec3 Gravity() const { return gravity_; }
  void Gravity(const glm::vec3& gravity);

  /// Lets layers `a` and `b` collide again (`ignore` false) or never (`ignore` true). Symmetric;
  /// takes effect at once. [Limit: 0..31]
  void IgnoreLayerCollision(int a, int b, bool ignore = true);
  bool GetIgnoreLayerCollision(int a, int b) const;

  /// The nearest collider the ray meets within `maxDistance`, whose object is on a layer of
  /// `mask`; triggers only when `includeTriggers`. Exact for every shape kind. A ray starting
  /// inside a shape does not hit it. The direction need not be unit length.
  std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance = std::numeric_limits<float>::infinity(),
                                    LayerMask mask = LayerMask::All(), bool includeTriggers = true);
  /// Every collider the ray meets, nearest first, one hit per collider.
  std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = std::numeric_limits<float>::infinity(),
                                     LayerMask mask = LayerMask::All(), bool includeTriggers = true);
  /// The solid colliders in contact with `collider` after the last step (as the solver saw
  /// them), one record each, seen from `collider`. Trigger overlaps are not contacts: they are
  /// reported through OnTrigger.
  std::vector<Collision> Contacts(const Collider& collider);

  /// The physics stage (run by the frame; tests may call it directly).
  void Step(float dt);
  /// The tap stage (run by the frame).
  void DispatchTap();
  /// Raised by the tap stage for every tap on the scene, after the OnTap calls.
  Event<const TapReport&> Tapped;

  /// Number of colliders and bodies in the world (diagnostics).
  size_t ColliderCount() const;
  size_t BodyCount() const;
  /// Number of objects in Bullet's world: solid colliders of one body share one (diagnostics,
  /// and baselines that keep a world of their own to compare with).
  size_t WorldObjectCount() const;

  // Engine-internal: called by the components' lifecycle and setters.
  void Add(Collider& collider);
  void Remove(Collider& collider);
  void Refresh(Collider& collider);
  void Add(PhysicsBody& body);
  void Remove(PhysicsBody& body);
  void Refresh(PhysicsBody& body);
  static glm::vec3 BodyVelocity(const PhysicsBody& body);
  static void BodyVelocity(const PhysicsBody& body, const glm::vec3& velocity);
  static glm::vec3 BodyAngularVelocity(const PhysicsBody& body);
  static void BodyAngularVelocity(const PhysicsBody& body, const glm::vec3& velocity);

  struct Impl;

 private:
  std::vector<RaycastHit> CastRay(const Ray& ray, float maxDistance, LayerMask mask, bool includeTriggers, bool all);

  std::unique_ptr<Impl> impl_;
  glm::vec3 gravity_{0, -9.81f, 0};
  std::array<uint32_t, 32> layerMatrix_;
  int physicsHook_ = 0;
  int tapHook_ = 0;
};

}  // namespace engine
