#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AnimationClips.h"
#include "engine/Content.h"
#include "engine/Registry.h"

namespace engine {

enum class AnimatorParameterType { Trigger, Integer };

struct AnimatorParameter {
  std::string name;
  /// Animator::ParameterId(name).
  int id = 0;
  AnimatorParameterType type = AnimatorParameterType::Trigger;
  /// Starting value of an integer.
  int defaultValue = 0;
};

enum class AnimatorConditionMode { Equals, NotEquals, Greater, Less };

/// An integer test a transition needs, besides its trigger or its end time.
struct AnimatorCondition {
  std::string parameterName;
  int parameter = 0;  // index into the controller's parameters
  AnimatorConditionMode mode = AnimatorConditionMode::Equals;
  int value = 0;
};

struct AnimatorTransition {
  /// The states and trigger as the file names them ("*": any state); resolved below.
  std::string fromName, toName, triggerName;
  /// -1: from any state.
  int from = -1;
  int to = 0;
  /// Index of the trigger parameter it waits for, or -1.
  int trigger = -1;
  /// Fires only once the state has played once (normalized time 1 or more).
  bool atEnd = false;
  std::vector<AnimatorCondition> conditions;
};

struct AnimatorState {
  std::string name;
  std::string clipName;
  ClipFunction clip;
  /// [Units: s] [Limit: > 0] Duration of one play at speed 1.
  float length = 1;
  bool loop = false;
  /// [Limit: > 0] Multiplies the animator's speed for this state.
  float speed = 1;
};

struct AnimatorLayer {
  std::string name;
  /// [Limit: 0..1] How strongly its clips add to the pose.
  float weight = 1;
  std::string defaultStateName;  // as the file names it; empty: the first state
  int defaultState = 0;
  std::vector<AnimatorState> states;
  /// In file order; transitions from any state are tried before those of the current state.
  std::vector<AnimatorTransition> transitions;
};

/// An animator controller, a content asset shared by every animator that names it. Read-only
/// once loaded.
///
/// File format (JSON):
///   {"parameters": [{"name": "Walk", "type": "trigger"}, {"name": "Mood", "type": "int", "default": 0}],
///    "layers": [{"name": "Base", "weight": 1, "default": "Idle",
///                "states": [{"name": "Idle", "clip": "Idle", "length": 1.2, "loop": true, "speed": 1}],
///                "transitions": [{"from": "*", "to": "Walk", "trigger": "Walk"},
///                                {"from": "Bounce", "to": "Idle", "atEnd": true},
///                                {"from": "Idle", "to": "Walk", "conditions":
///                                   [{"parameter": "Mood", "mode": "Equals", "value": 2}]}]}]}
/// "from": "*" means any state. A state's "clip" defaults to its name. A transition needs a
/// trigger, "atEnd" or at least one condition. Errors name the file, the JSON path and what was
/// expected.
class AnimatorController {
 public:
  /// Loads (once per path and application) a controller file of the content folder. Throws
  /// ContentError.
  static std::shared_ptr<const AnimatorController> Load(const std::string& contentPath);
  /// Builds a controller from JSON; `ctx` names the file in errors. Throws ContentError.
  static std::shared_ptr<const AnimatorController> Parse(const Json& json, LoadContext& ctx);

  const std::vector<AnimatorParameter>& Parameters() const { return parameters_; }
  const std::vector<AnimatorLayer>& Layers() const { return layers_; }
  /// Index of the parameter with that id, or -1.
  int FindParameter(int id) const;
  int FindParameter(std::string_view name) const;
  /// Index of a state of a layer by name, or -1.
  int FindState(int layer, std::string_view name) const;
  const std::string& Path() const { return path_; }

 private:
  /// Resolves a layer's state, trigger and parameter names; the layers before it are kept.
  static void KeepLayer(AnimatorController& c, AnimatorLayer&& layer, const Json& json, LoadContext& ctx);

  std::string path_;
  std::vector<AnimatorParameter> parameters_;
  std::vector<AnimatorLayer> layers_;
};

/// A controller named by a field: "animators/animal.json"; checked when the field is read.
template <>
struct FieldCodec<AssetRef<AnimatorController>> {
  static void Read(const Json& j, AssetRef<AnimatorController>& v, LoadContext& ctx);
};

}  // namespace engine
