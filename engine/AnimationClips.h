#pragma once
#include <array>
#include <functional>
#include <glm/glm.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// The parts of a model that procedural clips move, found by these child names under the
/// animator's object: "Body", "Head", "LegFL", "LegFR", "LegBL", "LegBR", "Tail", "WingL",
/// "WingR". A model may lack any of them; clips then leave that part out.
enum class ModelPart { Body, Head, LegFL, LegFR, LegBL, LegBR, Tail, WingL, WingR };
inline constexpr int kModelPartCount = 9;
std::string_view ModelPartName(ModelPart part);

/// An offset from a part's rest pose: a move in the parent's space, a turn (Euler degrees,
/// applied after the rest rotation) and a scale factor.
struct PartOffset {
  glm::vec3 position{0};
  glm::vec3 euler{0};
  glm::vec3 scale{1};
};

/// The offsets of every part for one frame. Clips add into it, weighted, so layers combine.
struct Pose {
  std::array<PartOffset, kModelPartCount> parts{};

  PartOffset& operator[](ModelPart part) { return parts[static_cast<size_t>(part)]; }
  const PartOffset& operator[](ModelPart part) const { return parts[static_cast<size_t>(part)]; }
  /// Adds a move and a turn scaled by `weight`; a scale factor blends from 1 towards `scale`.
  void Add(ModelPart part, float weight, glm::vec3 position, glm::vec3 euler = glm::vec3(0),
           glm::vec3 scale = glm::vec3(1));
};

/// A procedural clip: adds its pose at `phase` (0 at the start of a play, 1 at its end) into
/// `pose`, scaled by `weight` (a layer's weight).
using ClipFunction = std::function<void(float phase, float weight, Pose& pose)>;

/// Procedural clips by name, so models need no animation files. Built in: "Idle" (breathing),
/// "Idle A" (looking around), "Idle B" (tail wag and head tilt), "Idle C" (stretch), "Walk"
/// (leg swing and bob), "Run" (gallop), "Peck" (head down, pecking), "Fly" (wing flap, legs
/// tucked, hover), "Bounce" (one hop with squash), "Spin" (a full turn with a hop) and "Rest"
/// (no movement); for two-legged models, whose front legs are legs and whose wings are arms,
/// "Jog" (a run cycle), "Stumble" (thrown back, then held) and "Cheer" (hops with the arms up).
/// Main thread only.
class AnimationClips {
 public:
  /// The clip of that name, or nullptr.
  static const ClipFunction* Find(std::string_view name);
  /// Adds or replaces a clip. Controllers check their clip names when they load, so register
  /// before loading the controllers that use it.
  static void Register(std::string name, ClipFunction clip);
  static std::vector<std::string> Names();
};

}  // namespace engine
