/*
 * Keeps an agent's settings, destination and stopped flag, and passes changes to the navigation
 * surface that moves it. Most setters clamp, store, then notify the surface if one exists. The
 * destination and the flag are stored even while the agent is out of the crowd, and a path is
 * requested once it is enabled and not stopped.
 */
#include "engine/nav/NavAgent.h"

#include <algorithm>
#include <cmath>

#include "engine/Application.h"
#include "engine/Transform.h"
#include "engine/nav/NavSurface.h"

namespace engine {
namespace {
// NaN needs its own test: std::max(NaN, least) compares false and would return the NaN.
float AtLeast(float value, float least) { return std::isnan(value) ? least : std::max(value, least); }
}  // namespace

NavSurface* NavAgent::Surface() const {
  return Application::Exists() ? Application::Current().FindService<NavSurface>() : nullptr;
}

void NavAgent::Speed(float speed) {
  speed_ = AtLeast(speed, 0);
  if (NavSurface* s = Surface()) s->UpdateParams(*this);
}

void NavAgent::AngularSpeed(float degreesPerSecond) { angularSpeed_ = AtLeast(degreesPerSecond, 0); }

void NavAgent::Acceleration(float acceleration) {
  acceleration_ = AtLeast(acceleration, 0);
  if (NavSurface* s = Surface()) s->UpdateParams(*this);
}

void NavAgent::Radius(float radius) {
  radius_ = AtLeast(radius, 0.01f);
  if (NavSurface* s = Surface()) s->UpdateParams(*this);
}

void NavAgent::Spacing(float spacing) {
  spacing_ = AtLeast(spacing, 0);
  if (NavSurface* s = Surface()) s->UpdateParams(*this);
}

// Spacing 0.6 with radius 0.25 gives 0.6; spacing 0 falls back to 0.25.
float NavAgent::CrowdRadius() const {
  // Fields read from content bypass the setters' limits.
  return std::max(spacing_ > 0 ? spacing_ : radius_, 0.01f);
}

void NavAgent::Height(float height) {
  height_ = AtLeast(height, 0.01f);
  if (NavSurface* s = Surface()) s->UpdateParams(*this);
}

void NavAgent::StoppingDistance(float distance) { stoppingDistance_ = AtLeast(distance, 0); }

// Tests everDestination_ rather than hasDestination_, so the last destination is still reported
// after arrival.
glm::vec3 NavAgent::Destination() const { return everDestination_ ? destination_ : transform().Position(); }

void NavAgent::Destination(const glm::vec3& target) {
  destination_ = target;
  hasDestination_ = everDestination_ = true;
  // target_ still holds the surface point of the previous destination, so it must not count as
  // placed.
  targetPlaced_ = false;
  if (!ActiveAndEnabled()) return;
  NavSurface& surface = NavSurface::Current();
  // A pending build places the agent and takes up the destination on its own.
  surface.Update(false);
  // A stopped agent just remembers the destination; IsStopped(false) requests the path later.
  if (!stopped_) surface.RequestTarget(*this);
}

void NavAgent::IsStopped(bool stopped) {
  // Without this, clearing a flag that is already clear would request the path again in mid-walk.
  if (stopped_ == stopped) return;
  stopped_ = stopped;
  NavSurface* surface = Surface();
  // Out of the crowd there is nothing to halt or restart, so storing the flag is enough.
  if (!surface || !surface->CrowdAgent(*this)) return;
  if (stopped_) surface->StopMoving(*this);
  else if (hasDestination_) surface->RequestTarget(*this);
}

glm::vec3 NavAgent::Velocity() const {
  const NavSurface* s = Surface();
  return s ? s->VelocityOf(*this) : glm::vec3(0);
}

float NavAgent::RemainingDistance() const {
  if (const NavSurface* s = Surface()) return s->RemainingDistance(*this);
  return everDestination_ ? glm::distance(transform().Position(), destination_) : 0.0f;
}

bool NavAgent::HasPath() const {
  const NavSurface* s = Surface();
  return s && s->Moving(*this);
}

bool NavAgent::OnSurface() const {
  const NavSurface* s = Surface();
  return s && s->InCrowd(*this);
}

bool NavAgent::Warp(const glm::vec3& position) {
  if (!ActiveAndEnabled()) {
    transform().Position(position);
    return false;
  }
  NavSurface& surface = NavSurface::Current();
  // Leaving comes before the move and joining after it, so the agent enters the crowd afresh at
  // the new point. The destination fields are not touched here.
  surface.Leave(*this);
  transform().Position(position);
  surface.Update(false);
  return surface.Join(*this);
}

void NavAgent::OnEnabled() { NavSurface::Current().AddAgent(*this); }

void NavAgent::OnDisabled() {
  if (NavSurface* s = Surface()) s->RemoveAgent(*this);
}

void NavAgent::Describe(FieldList<NavAgent>& f) {
  // These limits apply to content, which is read straight into the fields. The setters have lower
  // bounds but no upper ones.
  f.Field("speed", &NavAgent::speed_, Limit::Between(0, 1e3));
  f.Field("angularSpeed", &NavAgent::angularSpeed_, Limit::Between(0, 1e5));
  f.Field("acceleration", &NavAgent::acceleration_, Limit::Between(0, 1e4));
  f.Field("radius", &NavAgent::radius_, Limit::AboveTo(0, 100));
  f.Field("spacing", &NavAgent::spacing_, Limit::Between(0, 100));
  f.Field("height", &NavAgent::height_, Limit::AboveTo(0, 100));
  f.Field("stoppingDistance", &NavAgent::stoppingDistance_, Limit::Between(0, 1e4));
}

HERD_REGISTER_COMPONENT(NavAgent);

}  // namespace engine
