/*
 * Poses the parts of a model by formula: a built-in clip maps a phase and a weight to offsets and
 * adds them into a Pose the caller owns. These clips keep no state between calls, so the same
 * phase gives the same offsets. Offsets accumulate in Pose::Add, which lets one clip build on
 * another and several layers share one pose. The controller loader looks clips up by name and
 * copies them into its states; Animator then calls those copies each frame with the phase it has
 * worked out.
 */
#include "engine/AnimationClips.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace engine {
namespace {

// A sine over kTau * p makes one full swing per play, there and back; over kPi * p it makes a
// single rise and fall that peaks at phase 0.5.
constexpr float kTau = 6.2831853f;
constexpr float kPi = 3.1415927f;

using P = ModelPart;

// Wings move as mirror images: the right one turns the other way about Z.
void Wings(Pose& pose, float w, float degrees) {
  pose.Add(P::WingL, w, glm::vec3(0), glm::vec3(0, 0, degrees));
  pose.Add(P::WingR, w, glm::vec3(0), glm::vec3(0, 0, -degrees));
}

// Looping clips return to their start pose at phase 1, so a loop has no jump.
void Idle(float p, float w, Pose& pose) {
  const float s = std::sin(kTau * p);
  // Only the height breathes, between 0.97 and 1.03 of the rest scale at full weight.
  pose.Add(P::Body, w, glm::vec3(0), glm::vec3(0), glm::vec3(1, 1 + 0.03f * s, 1));
  pose.Add(P::Head, w, glm::vec3(0), glm::vec3(3 * s, 0, 0));
}

void IdleLookAround(float p, float w, Pose& pose) {
  // Idle's nod about X and the turn about Y below add up on the same head, because Add
  // accumulates.
  Idle(p, w, pose);
  pose.Add(P::Head, w, glm::vec3(0), glm::vec3(0, 35 * std::sin(kTau * p), 0));
}

void IdleWag(float p, float w, Pose& pose) {
  Idle(p, w, pose);
  // Three wags per play. The factor has to stay a whole number, or the tail would jump where the
  // loop closes.
  pose.Add(P::Tail, w, glm::vec3(0), glm::vec3(0, 35 * std::sin(3 * kTau * p), 0));
  pose.Add(P::Head, w, glm::vec3(0), glm::vec3(0, 0, 12 * std::sin(kTau * p)));
}

void IdleStretch(float p, float w, Pose& pose) {
  // Half a sine: 0 at both ends and 1 at phase 0.5, so the stretch starts and finishes at rest.
  const float e = std::sin(kPi * p);
  pose.Add(P::Body, w, glm::vec3(0, -0.04f * e, 0), glm::vec3(8 * e, 0, 0));
  pose.Add(P::LegFL, w, glm::vec3(0), glm::vec3(-25 * e, 0, 0));
  pose.Add(P::LegFR, w, glm::vec3(0), glm::vec3(-25 * e, 0, 0));
  pose.Add(P::Head, w, glm::vec3(0), glm::vec3(-15 * e, 0, 0));
  pose.Add(P::Tail, w, glm::vec3(0), glm::vec3(-25 * e, 0, 0));
}

void Walk(float p, float w, Pose& pose) {
  const float s = std::sin(kTau * p);
  // Runs 0, 1, 0, 1, 0 at phases 0, 0.25, 0.5, 0.75, 1: one lift for each leg swing, highest when
  // the legs are furthest apart, and never below the rest height.
  const float bob = 0.5f * (1 - std::cos(2 * kTau * p));
  // Diagonal legs swing together, front left with back right, against the other pair.
  pose.Add(P::LegFL, w, glm::vec3(0), glm::vec3(25 * s, 0, 0));
  pose.Add(P::LegBR, w, glm::vec3(0), glm::vec3(25 * s, 0, 0));
  pose.Add(P::LegFR, w, glm::vec3(0), glm::vec3(-25 * s, 0, 0));
  pose.Add(P::LegBL, w, glm::vec3(0), glm::vec3(-25 * s, 0, 0));
  pose.Add(P::Body, w, glm::vec3(0, 0.03f * bob, 0));
  pose.Add(P::Head, w, glm::vec3(0), glm::vec3(4 * std::sin(2 * kTau * p), 0, 0));
  pose.Add(P::Tail, w, glm::vec3(0), glm::vec3(0, 10 * s, 0));
  Wings(pose, w, 5 * bob);
}

void Run(float p, float w, Pose& pose) {
  const float s = std::sin(kTau * p);
  const float bob = 0.5f * (1 - std::cos(2 * kTau * p));
  // Unlike in Walk, the front legs move as a pair, against the back legs.
  pose.Add(P::LegFL, w, glm::vec3(0), glm::vec3(45 * s, 0, 0));
  pose.Add(P::LegFR, w, glm::vec3(0), glm::vec3(45 * s, 0, 0));
  pose.Add(P::LegBL, w, glm::vec3(0), glm::vec3(-45 * s, 0, 0));
  pose.Add(P::LegBR, w, glm::vec3(0), glm::vec3(-45 * s, 0, 0));
  pose.Add(P::Body, w, glm::vec3(0, 0.08f * bob, 0), glm::vec3(6 * s, 0, 0));
  pose.Add(P::Head, w, glm::vec3(0), glm::vec3(-6 * s, 0, 0));
  // The tail stays raised for the whole clip, between -30 and -10 degrees at full weight.
  pose.Add(P::Tail, w, glm::vec3(0), glm::vec3(-20 + 10 * s, 0, 0));
  Wings(pose, w, 15 * bob);
}

void Peck(float p, float w, Pose& pose) {
  // The negative half of each sine is cut to 0, which gives two pecks per play (deepest at phases
  // 0.125 and 0.625) with a pause after each.
  const float k = std::max(0.0f, std::sin(2 * kTau * p));
  pose.Add(P::Head, w, glm::vec3(0, -0.08f * k, 0.05f * k), glm::vec3(55 * k, 0, 0));
  pose.Add(P::Body, w, glm::vec3(0), glm::vec3(12 * k, 0, 0));
  pose.Add(P::Tail, w, glm::vec3(0), glm::vec3(-10 * k, 0, 0));
}

void Fly(float p, float w, Pose& pose) {
  const float flap = std::sin(2 * kTau * p);
  Wings(pose, w, 55 * flap);
  // The constant lift outweighs the swing, so at full weight the body hovers between 0.02 and 0.18
  // above its rest position.
  pose.Add(P::Body, w, glm::vec3(0, 0.1f + 0.08f * std::sin(kTau * p), 0));
  for (P leg : {P::LegFL, P::LegFR, P::LegBL, P::LegBR})
    pose.Add(leg, w, glm::vec3(0), glm::vec3(30 + 10 * flap, 0, 0));
  pose.Add(P::Tail, w, glm::vec3(0), glm::vec3(-15, 0, 0));
  pose.Add(P::Head, w, glm::vec3(0), glm::vec3(-8, 0, 0));
}

void Bounce(float p, float w, Pose& pose) {
  const float h = std::sin(kPi * p);
  // At the top of the hop (phase 0.5) the scale is 0.94, 1.12, 0.94: taller and thinner.
  pose.Add(P::Body, w, glm::vec3(0, 0.35f * h, 0), glm::vec3(0),
           glm::vec3(1 - 0.06f * h, 1 + 0.12f * h, 1 - 0.06f * h));
  for (P leg : {P::LegFL, P::LegFR, P::LegBL, P::LegBR})
    pose.Add(leg, w, glm::vec3(0), glm::vec3(20 * h, 0, 0));
  pose.Add(P::Head, w, glm::vec3(0), glm::vec3(-10 * h, 0, 0));
}

void Spin(float p, float w, Pose& pose) {
  // 360 degrees at phase 1 looks the same as 0 at full weight only; at weight 0.5 a play ends half
  // turned.
  pose.Add(P::Body, w, glm::vec3(0, 0.15f * std::sin(kPi * p), 0), glm::vec3(0, 360 * p, 0));
  Wings(pose, w, 40 * std::sin(2 * kTau * p));
}

// Two-legged clips: the front legs are the legs, the wings the arms, swinging about X.
void Jog(float p, float w, Pose& pose) {
  const float s = std::sin(kTau * p);
  const float bob = 0.5f * (1 - std::cos(2 * kTau * p));
  pose.Add(P::LegFL, w, glm::vec3(0), glm::vec3(42 * s, 0, 0));
  pose.Add(P::LegFR, w, glm::vec3(0), glm::vec3(-42 * s, 0, 0));
  // Each arm swings against the leg on its own side.
  pose.Add(P::WingL, w, glm::vec3(0), glm::vec3(-38 * s, 0, 0));
  pose.Add(P::WingR, w, glm::vec3(0), glm::vec3(38 * s, 0, 0));
  pose.Add(P::Body, w, glm::vec3(0, 0.07f * bob, 0), glm::vec3(9, 4 * s, 0));
  pose.Add(P::Head, w, glm::vec3(0, 0.07f * bob, 0), glm::vec3(-5, 0, 0));
}

void Stumble(float p, float w, Pose& pose) {
  // Thrown back at once, then held.
  const float e = std::min(1.0f, p * 4);
  // e reaches 1 at a quarter of the play: phase 0.125 gives half the throw, and 0.25 onwards all
  // of it.
  pose.Add(P::Body, w, glm::vec3(0, -0.15f * e, -0.1f * e), glm::vec3(-28 * e, 0, 0));
  pose.Add(P::Head, w, glm::vec3(0, -0.2f * e, -0.25f * e), glm::vec3(-20 * e, 0, 0));
  pose.Add(P::WingL, w, glm::vec3(0), glm::vec3(-150 * e, 0, 25 * e));
  pose.Add(P::WingR, w, glm::vec3(0), glm::vec3(-150 * e, 0, -25 * e));
  pose.Add(P::LegFL, w, glm::vec3(0), glm::vec3(-30 * e, 0, 0));
  pose.Add(P::LegFR, w, glm::vec3(0), glm::vec3(20 * e, 0, 0));
}

void Cheer(float p, float w, Pose& pose) {
  // The absolute value turns one sine cycle into two hops, touching down at phases 0, 0.5 and 1.
  const float h = std::abs(std::sin(kTau * p));
  const float wave = 15 * std::sin(2 * kTau * p);
  pose.Add(P::Body, w, glm::vec3(0, 0.25f * h, 0));
  pose.Add(P::Head, w, glm::vec3(0, 0.25f * h, 0), glm::vec3(-10, 0, 0));
  // The wave has opposite signs on the two arms: when one is at -150 degrees the other is at -180.
  pose.Add(P::WingL, w, glm::vec3(0, 0.25f * h, 0), glm::vec3(-165 + wave, 0, 10));
  pose.Add(P::WingR, w, glm::vec3(0, 0.25f * h, 0), glm::vec3(-165 - wave, 0, -10));
  pose.Add(P::LegFL, w, glm::vec3(0, 0.25f * h, 0), glm::vec3(15 * h, 0, 0));
  pose.Add(P::LegFR, w, glm::vec3(0, 0.25f * h, 0), glm::vec3(15 * h, 0, 0));
}

// The table is built on the first call, so Register also works from another file's static
// initialiser. std::less<> lets Find search with a string_view without making a string.
std::map<std::string, ClipFunction, std::less<>>& Clips() {
  static std::map<std::string, ClipFunction, std::less<>> clips = {
      {"Rest", [](float, float, Pose&) {}},
      {"Idle", Idle},
      {"Idle A", IdleLookAround},
      {"Idle B", IdleWag},
      {"Idle C", IdleStretch},
      {"Walk", Walk},
      {"Run", Run},
      {"Peck", Peck},
      {"Fly", Fly},
      {"Bounce", Bounce},
      {"Spin", Spin},
      {"Jog", Jog},
      {"Stumble", Stumble},
      {"Cheer", Cheer},
  };
  return clips;
}

}  // namespace

// The names must stay in the order of ModelPart, whose value is used as the index unchecked.
std::string_view ModelPartName(ModelPart part) {
  static constexpr std::string_view names[kModelPartCount] = {"Body",  "Head",  "LegFL", "LegFR", "LegBL",
                                                              "LegBR", "Tail", "WingL", "WingR"};
  return names[static_cast<size_t>(part)];
}

void Pose::Add(ModelPart part, float weight, glm::vec3 position, glm::vec3 euler, glm::vec3 scale) {
  PartOffset& o = (*this)[part];
  // Most clips move a part one way only: adding nothing, or scaling by one, changes no value.
  if (position != glm::vec3(0)) o.position += weight * position;
  if (euler != glm::vec3(0)) o.euler += weight * euler;
  // Scales multiply across calls instead of adding: 1.12 at weight 0.5 gives 1.06, and two such
  // layers give 1.1236.
  if (scale != glm::vec3(1)) o.scale *= glm::mix(glm::vec3(1), scale, weight);
}

// The pointer leads into the table itself, so a later Register of the same name changes the clip
// behind it.
const ClipFunction* AnimationClips::Find(std::string_view name) {
  auto& clips = Clips();
  auto it = clips.find(name);
  return it == clips.end() ? nullptr : &it->second;
}

// Controllers already loaded hold copies of their clips, so a replacement reaches only those
// loaded afterwards.
void AnimationClips::Register(std::string name, ClipFunction clip) { Clips()[std::move(name)] = std::move(clip); }

// The names come out sorted, as the map keeps them.
std::vector<std::string> AnimationClips::Names() {
  std::vector<std::string> out;
  for (const auto& [name, clip] : Clips()) out.push_back(name);
  return out;
}

}  // namespace engine
