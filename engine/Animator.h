#pragma once
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AnimatorController.h"
#include "engine/Component.h"
#include "engine/Content.h"
#include "engine/InlineVector.h"
#include "engine/Ref.h"
#include "engine/TreeVersion.h"

namespace engine {

class Transform;

/// Where a layer of an animator stands.
struct AnimatorStateInfo {
  std::string name;
  /// Plays completed plus the fraction of the current one: passes 1 at the end of the first
  /// play and keeps growing afterwards, for looping and non-looping states alike.
  float normalizedTime = 0;
  /// [Units: s] Duration of one play at speed 1.
  float length = 0;
  bool loop = false;
  bool IsName(std::string_view n) const { return name == n; }
};

/// Plays an animator controller on the model under its object: every frame it advances each
/// layer's current state by the scaled frame time times `speed`, follows the transitions whose
/// trigger, end or conditions are met, and poses the model's parts (ModelPart names) with the
/// current states' procedural clips, as offsets from the rest pose the parts had at OnCreate.
///
/// Triggers stay set until a transition uses them or ResetTrigger clears them; a trigger set
/// now takes effect at the animator's next frame. A disabled animator neither advances nor
/// poses. Unknown parameter names or ids are logged as warnings and change nothing.
///
/// The parts' local transforms belong to the animator while it runs: tween the model object
/// above them (the animator's own object, say), never a part.
class Animator : public Component {
 public:
  /// Serialised as "controller": the content path of the controller file.
  AssetRef<AnimatorController> controller;
  /// [Limit: >= 0] Playback rate of every layer.
  float speed = 1;

  /// A stable id for a parameter name (32-bit FNV-1a of its bytes): equal in every run.
  static int ParameterId(std::string_view name);

  /// Replaces the controller; layers restart in their default states, parameters at their
  /// defaults.
  void Controller(std::shared_ptr<const AnimatorController> next);
  const AnimatorController* Controller() const { return controller.asset.get(); }

  void SetTrigger(std::string_view name);
  void SetTrigger(int id);
  void ResetTrigger(std::string_view name);
  void ResetTrigger(int id);
  /// Whether a trigger is set and not yet used.
  bool GetTrigger(std::string_view name) const;
  void SetInteger(std::string_view name, int value);
  void SetInteger(int id, int value);
  /// 0 for an unknown parameter (with a warning).
  int GetInteger(std::string_view name) const;
  int GetInteger(int id) const;

  int LayerCount() const;
  /// Throws std::out_of_range for a layer the controller does not have (or without one).
  AnimatorStateInfo CurrentState(int layer) const;

  /// Whether a part of that name was found at OnCreate.
  bool HasPart(ModelPart part) const { return parts_[static_cast<size_t>(part)] != nullptr; }

  static void Describe(FieldList<Animator>& f);

 protected:
  void OnCreate() override;
  void OnFrame() override;

 private:
  struct LayerRun {
    int state = 0;
    float time = 0;  // seconds into the current state, at the state's own speed
  };
  /// A part's local pose as the animator found it; the clips pose the part as offsets from it.
  struct RestPose {
    glm::vec3 position{0};
    glm::quat rotation{1, 0, 0, 0};
    glm::vec3 scale{1};
  };

  /// Rebuilds the run-time state when the controller was replaced (also through the field).
  void Sync() const;
  void Restart() const;
  void Advance(float dt);
  void ApplyPose();
  int ParameterIndex(int id, AnimatorParameterType type, std::string_view shown) const;
  int ParameterIndex(std::string_view name, AnimatorParameterType type) const;
  bool ConditionsHold(const AnimatorTransition& t) const;
  float NormalizedTime(size_t layer) const;

  // Held in the animator itself for a controller of a usual size, so a frame's advance reads no
  // heap block of its own.
  mutable InlineVector<LayerRun, 2> layers_;
  mutable InlineVector<int, 12> values_;  // per parameter: trigger set (0/1) or integer value
  mutable InlineVector<char, 12> usedTriggers_;  // per parameter: used this frame; all clear between frames
  // What a frame reads, side by side from runFor_ on and asked for as the frame starts: the
  // parts still alive, kept while nothing died (posing reads no tokens), and their rest poses.
  mutable const AnimatorController* runFor_ = nullptr;
  using LiveParts = std::array<Transform*, kModelPartCount>;
  TreeKept<LiveParts, TreeVersion::kDeaths> liveParts_;
  std::array<RestPose, kModelPartCount> rest_;
  std::array<Ref<Transform>, kModelPartCount> parts_;  // as found at OnCreate
};

}  // namespace engine
