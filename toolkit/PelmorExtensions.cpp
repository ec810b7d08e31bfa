/*
 * Scene-side helpers that move, stop, hide, destroy or measure objects handed in by the caller.
 * They keep no state of their own: progress lives in the objects, and the rest comes from the
 * engine's random source, navigation surface, frame time and the toolkit's camera. Overloads
 * funnel into one core, so a collider test ends in the plain layer test and the agent's pick in
 * the transform's. Failure shows differently by helper: an exception, an empty optional, or the
 * zero vector for navigation picks.
 */
#include "toolkit/PelmorExtensions.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <glm/gtc/quaternion.hpp>
#include <stdexcept>
#include <glm/geometric.hpp>

#include "engine/camera/Camera.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/ui/UiRect.h"
#include "toolkit/CommonPelmor.h"
#include "engine/Transform.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavSurface.h"

namespace Pelmor {

float PelmorExtensions::RandomBetween(glm::vec2 vec) { return engine::Random::Range(vec.x, vec.y); }

bool PelmorExtensions::CompareLayer(engine::LayerMask layermask, int layer) { return layermask.Contains(layer); }

bool PelmorExtensions::CompareLayer(engine::LayerMask layermask, const engine::Component& collider) {
  return CompareLayer(layermask, collider.gameObject().Layer());
}

bool PelmorExtensions::CompareLayer(engine::LayerMask layermask, const engine::Component* collider) {
  if (!collider) throw engine::NullReferenceError("CompareLayer of a missing collider");
  return CompareLayer(layermask, *collider);
}

engine::Transform& PelmorExtensions::Clear(engine::Transform& objs) {
  // Destruction waits for the end of the frame, so the count and the indices hold during the loop;
  // until then ChildCount still includes the doomed children.
  const size_t count = objs.ChildCount();
  for (size_t i = 0; i < count; ++i) engine::Destroy(objs.GetChild(i).gameObject());
  return objs;
}

glm::vec3 PelmorExtensions::GetBetweenPoint(const glm::vec3& start, const glm::vec3& end, float percent) {
  const glm::vec3 d = end - start;
  const float m = glm::length(d);
  // The length check keeps the division away from zero. From (0,0,0) to (10,0,0) with 0.25, m is
  // 10 and the result (2.5,0,0).
  if (m > 0.00001f) return start + d / m * (m * percent);
  return start;
}

// --- Navigation -------------------------------------------------------------------------------

glm::vec3 PelmorExtensions::RandomNavmeshLocation(const engine::Transform& trans, float radius) {
  const glm::vec3 around = engine::Random::InsideUnitSphere() * radius + trans.Position();
  constexpr int firstAreaOnly = 1;
  return engine::NavSurface::Current().SamplePosition(around, radius, firstAreaOnly).value_or(glm::vec3(0));
}

glm::vec3 PelmorExtensions::RandomNavmeshLocation(engine::Ref<engine::NavAgent> agent, float radius) {
  try {
    const glm::vec3 location = RandomNavmeshLocation(agent->transform(), radius);
    agent->Destination(location);
    // A zero vector can also be a real pick at the world origin, so callers can't tell failure
    // from that point.
    return location;
  } catch (const std::exception&) {
    return glm::vec3(0);
  }
}

// --- Bodies and objects -----------------------------------------------------------------------

void PelmorExtensions::Freeze(engine::PhysicsBody& rigidbody, bool once) {
  // Must be read before the freeze, or the restore below would put back FreezeAll.
  const engine::BodyConstraints before = rigidbody.Constraints();
  rigidbody.Velocity(glm::vec3(0));
  rigidbody.Constraints(engine::BodyConstraints::FreezeAll);
  if (once) rigidbody.Constraints(before);
}

void PelmorExtensions::FreezeChildren(engine::Transform& body) {
  for (engine::PhysicsBody* b : body.gameObject().FindAllInChildren<engine::PhysicsBody>()) Freeze(*b, true);
}

void PelmorExtensions::HideChildren(engine::Transform& objs) {
  for (size_t i = 0; i < objs.ChildCount(); ++i) objs.GetChild(i).gameObject().SetActive(false);
}

engine::Result<engine::Sprite> PelmorExtensions::GetSprite(const std::string& file) {
  return engine::Sprite::FromFile(file);
}

std::optional<glm::vec3> PelmorExtensions::GetWorldPositionOfCanvasElement(const engine::UiRect& element) {
  engine::Camera* camera = CommonPelmor::Camera();
  if (!camera) return std::nullopt;
  const glm::vec3 position = element.transform().Position();
  const engine::Ray ray = camera->ScreenPointToRay(glm::vec2(position.x, position.y));
  const glm::vec3 normal = element.transform().ForwardDir();
  const float facing = glm::dot(ray.direction, normal);
  if (std::abs(facing) < 1e-6f) return std::nullopt;
  // Ray against plane: origin z -10, direction +z and a plane at z 5 give facing 1 and t 15. A
  // negative t, for a plane behind the ray's origin, still yields a point.
  const float t = glm::dot(position - ray.origin, normal) / facing;
  return ray.origin + ray.direction * t;
}

engine::Transform& PelmorExtensions::MoveRotate(engine::Transform& tran, const glm::vec3& newPosition,
                                                const glm::vec3& localPosition, float smooth, float maxAngel,
                                                float marginValue) {
  // Yaw in [0, 360), since fmod keeps the sign: -10 becomes 350.
  const auto yawOf = [&] {
    float y = std::fmod(tran.LocalEulerAngles().y, 360.0f);
    return y < 0 ? y + 360.0f : y;
  };
  const auto setYaw = [&](float yaw) {
    glm::vec3 e = tran.LocalEulerAngles();
    e.y = yaw;
    tran.LocalEulerAngles(e);
  };
  const float yaw = yawOf();
  // Allowed yaws are 0..maxAngel and far..360; with 45, far is 315 and anything between is an
  // overshoot, set back to the edge just crossed.
  const float far = 360 - maxAngel;
  const float dt = engine::Time::DeltaTime();
  if (localPosition.x < newPosition.x - marginValue) {
    const float speed = yaw >= far ? 2 * smooth : smooth;
    tran.RotateAround(tran.Position(), glm::vec3(0, 1, 0), speed * dt);
    const float now = yawOf();
    if (now > maxAngel && now < far) setYaw(maxAngel);
  } else if (localPosition.x > newPosition.x + marginValue) {
    const float speed = yaw <= maxAngel ? 2 * smooth : smooth;
    tran.RotateAround(tran.Position(), glm::vec3(0, -1, 0), speed * dt);
    const float now = yawOf();
    if (now > maxAngel && now < far) setYaw(far);
  } else {
    const glm::quat current = tran.Rotation();
    const float step = glm::radians(1.5f * smooth * dt);
    // The absolute value treats q and -q as the same turn, and min keeps rounding from pushing
    // acos out of its domain.
    const float angle = 2 * std::acos(std::min(1.0f, std::abs(current.w)));
    // Snapping first avoids dividing by a tiny angle and overshooting. With smooth 20 and dt 0.02
    // the step is 0.6 degrees, so a 6 degree lean slerps by 0.1. The target is the world identity,
    // which clears tilt on every axis.
    if (std::abs(current.w) > 0.999999f || angle <= step) tran.Rotation(glm::quat(1, 0, 0, 0));
    else tran.Rotation(glm::slerp(current, glm::quat(1, 0, 0, 0), step / angle));
  }
  return tran;
}

engine::Task PelmorExtensions::Callback(std::stop_source& cToken, float duration, std::function<void()> callback) {
  // Negated so that NaN fails as well.
  if (!(duration >= 0))
    throw std::invalid_argument("Callback needs a duration of 0 or more seconds, got " + std::to_string(duration));
  // The cap keeps the cast within long long, even for an infinite duration.
  const double ms = std::min(static_cast<double>(duration) * 1000.0, 1e15);
  return engine::Delays::Repeat(cToken.get_token(), std::chrono::milliseconds(static_cast<long long>(ms)),
                                std::move(callback));
}

}  // namespace Pelmor
