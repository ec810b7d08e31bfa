/*
 * Places objects in a tree of transforms and keeps that tree in order. Only local position,
 * rotation and scale are stored; world values are worked out on each call by going up through the
 * parents, and world setters convert back through the same ancestors. Reparenting moves the owning
 * pointer between child or root lists, then brings the scene pointer, the kept world placement and
 * the active state up to date, in that order. Lookups among children pass over those no longer
 * alive.
 */
#include "engine/Transform.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/Assert.h"
#include "engine/Scene.h"

namespace engine {

glm::quat EulerToQuat(const glm::vec3& d) {
  const glm::vec3 r = glm::radians(d);
  // Most turns are about one axis (nearly all of an animation clip's): the other factors would
  // be exact identities, which change no value, so they are left out.
  if (int(r.x != 0) + int(r.y != 0) + int(r.z != 0) <= 1) {
    if (r.y != 0) return glm::angleAxis(r.y, Transform::Up);
    if (r.x != 0) return glm::angleAxis(r.x, Transform::Right);
    if (r.z != 0) return glm::angleAxis(r.z, Transform::Forward);
    return glm::quat(1, 0, 0, 0);
  }
  // Read from the right: the turn about Z applies first, then X, then Y. QuatToEuler relies on
  // this order.
  return glm::angleAxis(r.y, Transform::Up) * glm::angleAxis(r.x, Transform::Right) *
         glm::angleAxis(r.z, Transform::Forward);
}

glm::vec3 QuatToEuler(const glm::quat& q) {
  const glm::mat3 m = glm::mat3_cast(q);  // m[col][row]
  // In a Y * X * Z rotation this element is -sin(x). Rounding can push it just past 1, where asin
  // would give NaN, hence the clamp.
  const float s = std::clamp(-m[2][1], -1.0f, 1.0f);
  float x = std::asin(s), y, z;
  if (std::abs(s) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Near x = ±90 degrees (beyond about 89.2), Y and Z turn about almost the same axis and cannot
    // be told apart, so Y takes the whole turn and Z is 0.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  glm::vec3 deg = glm::degrees(glm::vec3(x, y, z));
  // Brings angles into 0 to 360: -90 becomes 270.
  for (int i = 0; i < 3; ++i)
    if (deg[i] < 0) deg[i] += 360.0f;
  // A tiny negative angle rounds up to 360 in single precision: keep the range half-open.
  for (int i = 0; i < 3; ++i)
    if (deg[i] >= 360.0f) deg[i] = 0;
  return deg;
}

glm::vec3 Transform::LocalEulerAngles() const { return QuatToEuler(localRotation_); }
void Transform::LocalEulerAngles(const glm::vec3& degrees) { localRotation_ = EulerToQuat(degrees); }

// Ancestors that leave their children where they are (the containers of a scene) are passed
// over: multiplying by an exact identity changes no bit, so the results stay the same.
// Read as bits, which is the same test as comparing the floats (either zero is zero, one has
// one pattern, NaN is neither) without a branch per value: every walk up the parents asks.
bool Transform::Untransformed() const {
  constexpr uint32_t kOne = 0x3f800000u, kNoSign = 0x7fffffffu;
  const auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
  const uint32_t zeros = bits(localPosition_.x) | bits(localPosition_.y) | bits(localPosition_.z) |
                         bits(localRotation_.x) | bits(localRotation_.y) | bits(localRotation_.z);
  const uint32_t ones = (bits(localRotation_.w) ^ kOne) | (bits(localScale_.x) ^ kOne) | (bits(localScale_.y) ^ kOne) |
                        (bits(localScale_.z) ^ kOne);
  // A rotation with w = -1 is the same as no turn but fails this test; such an ancestor is simply
  // multiplied in like any other.
  return ((zeros & kNoSign) | ones) == 0;
}

// Gives the nearest ancestor that changes its children's placement, or null when there is none, in
// which case local values are already world values.
const Transform* Transform::MovedAncestor() const {
  const Transform* t = parent_;
  while (t && t->Untransformed()) t = t->parent_;
  return t;
}

glm::mat4 Transform::LocalToWorld() const {
  // translate * rotate * scale, written out.
  glm::mat4 local = glm::mat4_cast(localRotation_);
  // Scaling the columns of the rotation applies the scale before the turn, along the object's own
  // axes.
  local[0] *= localScale_.x;
  local[1] *= localScale_.y;
  local[2] *= localScale_.z;
  local[3] = glm::vec4(localPosition_, 1);
  const Transform* parent = MovedAncestor();
  return parent ? parent->LocalToWorld() * local : local;
}

// Needs a non-zero scale on each axis here and in the ancestors; with a zero the matrix has no
// inverse. Setting a world position under a parent has the same need of that parent.
glm::mat4 Transform::WorldToLocal() const { return glm::inverse(LocalToWorld()); }

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
  return glm::vec3(LocalToWorld() * glm::vec4(local, 1));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
  return glm::vec3(WorldToLocal() * glm::vec4(world, 1));
}

glm::vec3 Transform::Position() const {
  const Transform* parent = MovedAncestor();
  return parent ? parent->TransformPoint(localPosition_) : localPosition_;
}

void Transform::Position(const glm::vec3& p) {
  const Transform* parent = MovedAncestor();
  localPosition_ = parent ? parent->InverseTransformPoint(p) : p;
}

glm::quat Transform::Rotation() const {
  const Transform* parent = MovedAncestor();
  return parent ? parent->Rotation() * localRotation_ : localRotation_;
}

void Transform::Rotation(const glm::quat& r) {
  const Transform* parent = MovedAncestor();
  // Solves parent * local = r for the local rotation. Normalizing keeps rounding errors from
  // building up over repeated sets.
  localRotation_ = glm::normalize(parent ? glm::inverse(parent->Rotation()) * r : r);
}

glm::vec3 Transform::EulerAngles() const { return QuatToEuler(Rotation()); }
void Transform::EulerAngles(const glm::vec3& degrees) { Rotation(EulerToQuat(degrees)); }

glm::vec3 Transform::LossyScale() const {
  const Transform* parent = MovedAncestor();
  // Multiplies axis by axis and leaves rotations between levels out. Under a parent scaled (2, 1,
  // 1), a child turned 90 degrees about Z still reports 2 on x, though it is its own y that is
  // stretched.
  return parent ? parent->LossyScale() * localScale_ : localScale_;
}

Transform::Placement Transform::World() const {
  const Transform* parent = MovedAncestor();
  if (!parent) return {localPosition_, localRotation_, localScale_};
  return {parent->TransformPoint(localPosition_), parent->Rotation() * localRotation_, parent->LossyScale() * localScale_};
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& up) {
  glm::vec3 dir = target - Position();
  // With the target at this position there is no direction to face, so the rotation stays.
  if (glm::length(dir) < 1e-6f) return;
  dir = glm::normalize(dir);
  glm::vec3 u = up;
  // An up vector nearly parallel to the view direction leaves the roll undefined, so Forward takes
  // its place.
  if (std::abs(glm::dot(dir, glm::normalize(up))) > 0.9999f) u = Forward;
  Rotation(glm::quatLookAtLH(dir, u));
}

void Transform::Rotate(const glm::vec3& eulerDegrees) {
  // Multiplying on the right turns about the object's own axes; RotateAround multiplies on the
  // left to turn about a world axis.
  localRotation_ = glm::normalize(localRotation_ * EulerToQuat(eulerDegrees));
}

void Transform::RotateAround(const glm::vec3& pivot, const glm::vec3& axis, float degrees) {
  if (glm::length(axis) < 1e-12f) return;
  const glm::quat q = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
  // Turns the offset from the pivot. With the pivot at the origin and 90 degrees about (0, 1, 0),
  // a position of (1, 0, 0) goes to (0, 0, -1).
  Position(pivot + q * (Position() - pivot));
  Rotation(q * Rotation());
}

void Transform::SetParent(Transform* parent, bool keepWorld) {
  if (parent == parent_) return;
  // A cycle would make the walks up the parents endless.
  if (parent && (parent == this || parent->IsChildOf(*this))) {
    HERD_ASSERT(!"a transform cannot become its own descendant");
    return;
  }
  GameObject& self = gameObject();
  // Read before anything moves, since these values depend on the old parent.
  const bool wasActive = self.ActiveInHierarchy();
  const glm::vec3 worldPos = Position();
  const glm::quat worldRot = Rotation();
  const glm::vec3 worldScale = LossyScale();

  auto& from = parent_ ? parent_->gameObject().children_ : self.scene_->roots_;
  auto it = std::find_if(from.begin(), from.end(), [&](const auto& p) { return p.get() == &self; });
  HERD_ASSERT(it != from.end());
  if (it == from.end()) return;
  // Ownership is taken out first; erasing the entry while it still held the object would destroy
  // it.
  std::unique_ptr<GameObject> owned = std::move(*it);
  from.erase(it);

  // Without a parent the object becomes a root of the scene it is already in.
  Scene& targetScene = parent ? parent->gameObject().scene() : *self.scene_;
  parent_ = parent;
  ++reparents_;
  if (parent) parent->gameObject().children_.push_back(std::move(owned));
  else targetScene.roots_.push_back(std::move(owned));
  if (&targetScene != self.scene_)
    self.Walk(true, [&](const GameObject& go) {
      const_cast<GameObject&>(go).scene_ = &targetScene;
      return true;
    });

  if (keepWorld) {
    Position(worldPos);
    Rotation(worldRot);
    const glm::vec3 parentScale = parent ? parent->LossyScale() : glm::vec3(1);
    // Divides out the new parent's scale: a world scale of 6 under a parent of 2 gives 3. Where
    // the parent's scale is 0, the world value is kept, avoiding a division by zero.
    localScale_ = glm::vec3(parentScale.x != 0 ? worldScale.x / parentScale.x : worldScale.x,
                            parentScale.y != 0 ? worldScale.y / parentScale.y : worldScale.y,
                            parentScale.z != 0 ? worldScale.z / parentScale.z : worldScale.z);
  }
  self.UpdateActiveInHierarchy();
  const bool nowActive = self.ActiveInHierarchy();
  // Passed on only when the move really switched the object on or off.
  if (wasActive != nowActive) self.PropagateActive(nowActive);
}

size_t Transform::ChildCount() const {
  size_t n = 0;
  for (auto& c : gameObject().children_)
    if (c->Alive()) ++n;
  return n;
}

Transform& Transform::GetChild(size_t index) const {
  size_t n = 0;
  for (auto& c : gameObject().children_)
    if (c->Alive() && n++ == index) return c->transform();
  throw std::out_of_range("child index " + std::to_string(index) + " out of range");
}

size_t Transform::SiblingIndex() const {
  const auto& list = parent_ ? parent_->gameObject().children_ : gameObject().scene_->roots_;
  size_t n = 0;
  for (auto& c : list) {
    if (c.get() == &gameObject()) return n;
    if (c->Alive()) ++n;
  }
  return n;
}

void Transform::SiblingIndex(size_t index) {
  auto& list = parent_ ? parent_->gameObject().children_ : gameObject().scene_->roots_;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &gameObject(); });
  if (it == list.end()) return;
  std::unique_ptr<GameObject> owned = std::move(*it);
  list.erase(it);
  ++reparents_;
  // Clamped after the removal, so the index refers to the list without this object, and one that
  // is too large puts it last.
  index = std::min(index, list.size());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(owned));
}

Transform* Transform::Find(std::string_view path) const {
  // The empty path names the object itself, so a trailing slash, as in "a/", still finds "a".
  if (path.empty()) return const_cast<Transform*>(this);
  const size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  for (auto& child : gameObject().children_) {
    if (!child->Alive() || child->DestroyPending() || child->Name() != first) continue;
    if (slash == std::string_view::npos) return &child->transform();
    // A child that matches the first name but lacks the rest does not end the search; a later
    // sibling of the same name may have it.
    if (Transform* t = child->transform().Find(path.substr(slash + 1))) return t;
  }
  return nullptr;
}

Transform& Transform::Root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &other) return true;
  return false;
}

}  // namespace engine
