#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string_view>

#include "engine/Component.h"

namespace engine {

/// Position, rotation and scale of a game object, relative to its parent.
///
/// Axes: +Y up, +Z forward, +X right. Euler angles are in degrees, applied as roll (Z), then pitch
/// (X), then yaw (Y). World values are computed from the parent chain on demand.
class Transform final : public Component {
 public:
  static constexpr glm::vec3 Up{0, 1, 0};
  static constexpr glm::vec3 Forward{0, 0, 1};
  static constexpr glm::vec3 Right{1, 0, 0};

  glm::vec3 LocalPosition() const { return localPosition_; }
  void LocalPosition(const glm::vec3& p) { localPosition_ = p; }
  glm::quat LocalRotation() const { return localRotation_; }
  void LocalRotation(const glm::quat& r) { localRotation_ = glm::normalize(r); }
  glm::vec3 LocalScale() const { return localScale_; }
  void LocalScale(const glm::vec3& s) { localScale_ = s; }
  /// Each angle in [0, 360).
  glm::vec3 LocalEulerAngles() const;
  void LocalEulerAngles(const glm::vec3& degrees);

  glm::vec3 Position() const;
  void Position(const glm::vec3& p);
  glm::quat Rotation() const;
  void Rotation(const glm::quat& r);
  glm::vec3 EulerAngles() const;
  void EulerAngles(const glm::vec3& degrees);
  /// World scale, ignoring any shear from rotated non-uniform parents.
  glm::vec3 LossyScale() const;
  struct Placement {
    glm::vec3 position;
    glm::quat rotation;
    glm::vec3 scale;
  };
  /// Position(), Rotation() and LossyScale() together, for one walk up the parents.
  Placement World() const;
  /// Whether the world values are the local ones: no ancestor moves, turns or scales its
  /// children. One walk up the parents, after which a loop may read and write local values.
  bool WorldIsLocal() const { return MovedAncestor() == nullptr; }

  glm::vec3 ForwardDir() const { return Rotation() * Forward; }
  glm::vec3 RightDir() const { return Rotation() * Right; }
  glm::vec3 UpDir() const { return Rotation() * Up; }

  glm::mat4 LocalToWorld() const;
  glm::mat4 WorldToLocal() const;
  glm::vec3 TransformPoint(const glm::vec3& local) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
  glm::vec3 TransformDirection(const glm::vec3& local) const { return Rotation() * local; }

  /// Turns so that forward points at `target` (no change when it is this position).
  void LookAt(const glm::vec3& target, const glm::vec3& up = Up);
  void Translate(const glm::vec3& worldDelta) { Position(Position() + worldDelta); }
  /// Turns about the object's own axes (local space), in the order of the Euler angles: roll
  /// (Z), then pitch (X), then yaw (Y), so Rotate(e) on an unturned object gives LocalEulerAngles e.
  void Rotate(const glm::vec3& eulerDegrees);
  /// Turns position and rotation about a world axis through a world point.
  void RotateAround(const glm::vec3& pivot, const glm::vec3& axis, float degrees);

  Transform* Parent() const { return parent_; }
  /// Asks for the cache lines of the local pose and the parent link ahead of use, so that a
  /// loop over many transforms waits for memory once rather than once per transform.
  void Prefetch() const {
    __builtin_prefetch(&localPosition_, 1);
    __builtin_prefetch(&parent_, 1);
  }
  /// Re-parents; with `keepWorld` the world position, rotation and scale stay as they were.
  /// nullptr makes the object a root of its scene.
  void SetParent(Transform* parent, bool keepWorld = true);
  /// Parent changes made so far in the run, by any transform, moves among siblings and objects
  /// made under a parent included: what was worked out from a chain of parents, or from a list
  /// of children, holds while this stays the same.
  static uint64_t Reparents() { return reparents_; }
  size_t ChildCount() const;
  Transform& GetChild(size_t index) const;
  size_t SiblingIndex() const;
  void SiblingIndex(size_t index);
  /// A descendant by path "a/b/c" of child names, or nullptr. Objects destroyed or waiting for
  /// their destruction at the end of the frame are not found.
  Transform* Find(std::string_view path) const;
  Transform& Root();
  bool IsChildOf(const Transform& other) const;

 private:
  static inline uint64_t reparents_ = 0;
  friend class GameObject;
  bool Untransformed() const;
  /// The nearest ancestor that moves, turns or scales its children, or nullptr.
  const Transform* MovedAncestor() const;
  glm::vec3 localPosition_{0};
  glm::quat localRotation_{1, 0, 0, 0};
  glm::vec3 localScale_{1};
  Transform* parent_ = nullptr;
};

/// Quaternion for Euler angles in degrees (roll Z, then pitch X, then yaw Y).
glm::quat EulerToQuat(const glm::vec3& degrees);
glm::vec3 QuatToEuler(const glm::quat& q);

}  // namespace engine
