/*
 * Listens to physics taps from the first frame on and sorts them in Landed: taps that hit an
 * animal's own collider, taps that Pick assigns to an animal, and misses. Pick judges drawn meshes
 * in two ways, by distance along the ray in the world and by distance on the screen. Ripple draws
 * the answer both for misses and for refused taps, and a tween then animates the ring and destroys
 * it.
 */
#include "puzzle/AnimalTapPicker.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <limits>
#include <memory>
#include <optional>

#include "animals/AnimalBody.h"
#include "engine/Application.h"
#include "engine/camera/Camera.h"
#include "engine/GameObject.h"
#include "engine/Lifecycle.h"
#include "engine/Registry.h"
#include "engine/Transform.h"
#include "engine/Tween.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/ui/UiCanvas.h"
#include "puzzle/PuzzleManager.h"

HERD_REGISTER_COMPONENT(AnimalTapPicker);

void AnimalTapPicker::Describe(engine::FieldList<AnimalTapPicker>& f) {
  f.Field("reach", &AnimalTapPicker::reach, engine::Limit::Between(0, 1e5));
  f.Field("rippleTime", &AnimalTapPicker::rippleTime, engine::Limit::AboveTo(0, 3600));
  f.Field("rippleSize", &AnimalTapPicker::rippleSize, engine::Limit::Between(0, 1e4));
}

namespace {

/// Half the extent of each primitive's bounding box in its own space (see MeshShape).
glm::vec3 HalfExtent(engine::MeshShape shape) {
  switch (shape) {
    case engine::MeshShape::Capsule:
    case engine::MeshShape::Cylinder: return {0.5f, 1.0f, 0.5f};
    case engine::MeshShape::Plane: return {0.5f, 0.0f, 0.5f};
    case engine::MeshShape::Quad: return {0.5f, 0.5f, 0.0f};
    default: return {0.5f, 0.5f, 0.5f};
  }
}

/// [Units: m] Where the ray first enters the mesh's box, if it does.
std::optional<float> RayMeetsMesh(const engine::Ray& ray, const engine::MeshRenderer& mesh) {
  const glm::mat4 toWorld = mesh.MeshToWorld();
  const glm::mat4 toLocal = glm::inverse(toWorld);
  const glm::vec3 origin = glm::vec3(toLocal * glm::vec4(ray.origin, 1));
  // The direction is left unnormalised in mesh space, so the same ray parameter marks the same
  // point in both spaces. The 0 as fourth component keeps the mesh's translation out of it.
  const glm::vec3 direction = glm::vec3(toLocal * glm::vec4(ray.direction, 0));
  const glm::vec3 half = glm::max(HalfExtent(mesh.shape), glm::vec3(0.02f));  // flat shapes stay hittable
  // Starting at 0 rejects a box wholly behind the ray's origin and gives distance 0 when the
  // origin is inside the box.
  float enter = 0, leave = std::numeric_limits<float>::infinity();
  for (int axis = 0; axis < 3; ++axis) {
    // A ray parallel to this pair of faces would divide by almost zero. It either lies outside
    // them all along and misses, or this axis sets no limit.
    if (std::abs(direction[axis]) < 1e-9f) {
      if (std::abs(origin[axis]) > half[axis]) return std::nullopt;
      continue;
    }
    float a = (-half[axis] - origin[axis]) / direction[axis];
    float b = (half[axis] - origin[axis]) / direction[axis];
    // A negative direction meets the far face first. With half 0.5, origin 3 and direction -1 the
    // two values are 3.5 and 2.5, and the swap puts the entry at 2.5.
    if (a > b) std::swap(a, b);
    enter = std::max(enter, a);
    leave = std::min(leave, b);
    if (enter > leave) return std::nullopt;
  }
  const glm::vec3 world = glm::vec3(toWorld * glm::vec4(origin + direction * enter, 1));
  // Measured in the world, so parts with different scales can be compared in Pick.
  return glm::length(world - ray.origin);
}

/// [Units: px] From the point to the screen rectangle around the mesh's projected box; 0 inside.
std::optional<float> ScreenGap(const engine::Camera& camera, glm::vec2 point, const engine::MeshRenderer& mesh) {
  const glm::mat4 toWorld = mesh.MeshToWorld();
  const glm::vec3 half = HalfExtent(mesh.shape);
  glm::vec2 low(std::numeric_limits<float>::infinity()), high(-std::numeric_limits<float>::infinity());
  for (int corner = 0; corner < 8; ++corner) {
    // The three bits of `corner` choose the signs: corner 5 is binary 101 and gives +x, -y, +z.
    const glm::vec3 local((corner & 1 ? 1 : -1) * half.x, (corner & 2 ? 1 : -1) * half.y, (corner & 4 ? 1 : -1) * half.z);
    const glm::vec3 screen = camera.WorldToScreenPoint(glm::vec3(toWorld * glm::vec4(local, 1)));
    // One corner at or behind the camera is enough to rule the mesh out, because its projection
    // would not give a usable rectangle.
    if (screen.z <= 0) return std::nullopt;  // behind the camera
    low = glm::min(low, glm::vec2(screen));
    high = glm::max(high, glm::vec2(screen));
  }
  // On each axis at most one difference is positive, and both are negative inside. For a rectangle
  // from (100, 100) to (200, 200) and a point at (230, 240) this leaves (30, 40), so the gap is
  // 50.
  return glm::length(glm::max(glm::max(low - point, point - high), glm::vec2(0)));
}

std::vector<engine::MeshRenderer*> DrawnParts(AnimalBody& animal) {
  return animal.gameObject().FindAllInChildren<engine::MeshRenderer>();
}

}  // namespace

AnimalBody* AnimalTapPicker::Pick(const engine::Camera& camera, glm::vec2 screenPoint,
                                  const std::vector<engine::Ref<AnimalBody>>& herd, float reachPixels) {
  const engine::Ray ray = camera.ScreenPointToRay(screenPoint);
  AnimalBody* crossed = nullptr;
  float crossedAt = std::numeric_limits<float>::infinity();
  AnimalBody* beside = nullptr;
  // Starting at the reach makes it the limit as well as the best gap so far. The comparison below
  // is `<=`, so a gap of exactly the reach counts, and of equal gaps the later part in the list
  // wins.
  float besideBy = reachPixels;
  for (const engine::Ref<AnimalBody>& ref : herd) {
    AnimalBody* animal = ref.Get();
    if (!animal || !animal->gameObject().ActiveInHierarchy()) continue;
    for (engine::MeshRenderer* part : DrawnParts(*animal)) {
      if (auto at = RayMeetsMesh(ray, *part); at && *at < crossedAt) {
        crossedAt = *at;
        crossed = animal;
      }
      if (auto gap = ScreenGap(camera, screenPoint, *part); gap && *gap <= besideBy) {
        besideBy = *gap;
        beside = animal;
      }
    }
  }
  // A body the ray crosses wins over any screen distance, even a gap of 0 on another animal.
  return crossed ? crossed : beside;
}

float AnimalTapPicker::ReachPixels() const {
  const auto* canvas = engine::Application::Current().FindFirst<engine::UiCanvas>();
  // A reach of 110 at a scale factor of 1.5 is 165 pixels. Without a canvas the reach is taken as
  // pixels.
  return reach * (canvas ? canvas->ScaleFactor() : 1.0f);
}

void AnimalTapPicker::OnFirstFrame() {
  engine::Physics::Current().Tapped.AddListener(*this, [this](const engine::TapReport& tap) { Landed(tap); });
}

void AnimalTapPicker::Landed(const engine::TapReport& tap) {
  if (tap.hit) {
    const engine::Collider* collider = tap.hit->collider.Get();
    // Only an AnimalBody on the collider's own object counts. A hit on anything else, such as the
    // ground, goes on to Pick below.
    if (const AnimalBody* body = collider ? collider->gameObject().GetComponent<AnimalBody>() : nullptr) {
      if (body->TapRefused()) Answer(*body);
      return;  // the animal had it
    }
  }
  const engine::Camera* camera = engine::Camera::Main();
  auto* game = engine::Application::Current().FindFirst<PuzzleManager>();
  // With no main camera or no PuzzleManager nothing can be picked, and the tap is answered as a
  // miss.
  AnimalBody* picked = camera && game ? Pick(*camera, tap.screenPoint, game->ALiveAnimals(), ReachPixels()) : nullptr;
  if (picked) {
    // The tap has to be sent before TapRefused is asked, so that the answer can reflect this tap.
    engine::Lifecycle::SendTap(picked->gameObject());
    if (picked->TapRefused()) Answer(*picked);
    return;
  }
  // Stands in when nothing was hit and the ray is level or rising. Otherwise the ground is taken
  // as y = 0: from a height of 6 with a direction y of -0.5 the ray meets it at 12.
  glm::vec3 where = tap.ray.At(10);
  if (tap.hit) {
    where = tap.hit->point;
  } else if (tap.ray.direction.y < -1e-4f) {
    where = tap.ray.At(-tap.ray.origin.y / tap.ray.direction.y);  // where it meets the ground
  }
  Ripple("Miss Ripple", where, rippleSize, {1, 1, 1, 0.8f});
  Missed.Raise(where);
}

void AnimalTapPicker::Answer(const AnimalBody& animal) {
  const glm::vec3 feet = animal.transform().Position();
  Ripple("Ignored Ring", feet, rippleSize * 0.6f, {1.0f, 0.9f, 0.55f, 0.8f});
  Ignored.Raise(feet);
}

void AnimalTapPicker::Ripple(const char* name, const glm::vec3& where, float size, const glm::vec4& colour) {
  // A ring of short flat bars on the ground that widens and fades; the bars are laid out again
  // at each radius, so the line stays thin while the ring grows.
  constexpr int kBars = 32;
  constexpr float kLine = 0.05f;  // [m]
  engine::GameObject& ripple = engine::GameObject::Create(name, &transform());
  ripple.transform().Position(where + glm::vec3(0, 0.03f, 0));
  std::vector<engine::Ref<engine::MeshRenderer>> bars;
  for (int i = 0; i < kBars; ++i) {
    engine::GameObject& bar = engine::GameObject::Create("Bar", &ripple.transform());
    // The bars are 11.25 degrees apart. Each is later pushed out along its own z axis, so its long
    // x side lies along the circle.
    bar.transform().LocalEulerAngles({0, 360.0f * static_cast<float>(i) / kBars, 0});
    auto& mesh = bar.AddComponent<engine::MeshRenderer>();
    mesh.shape = engine::MeshShape::Box;
    mesh.color = colour;
    mesh.castsShadow = false;
    mesh.unlit = true;
    bars.emplace_back(mesh);
  }
  // The lambda holds its own copy of the references, as it is still called after Ripple has
  // returned; a bar destroyed in the meantime is skipped.
  auto layOut = [bars, colour](float radius, float alpha) {
    const float length = 2.0f * glm::pi<float>() * radius / kBars * 1.15f;  // a little overlap closes the ring
    for (const auto& bar : bars) {
      if (!bar) continue;
      bar->offset = {0, 0, radius};
      bar->scale = {length, 0.01f, kLine};
      bar->color = {colour.r, colour.g, colour.b, alpha};
    }
  };
  // `size` is a diameter, so half of it is the final radius: 0.9 makes the ring grow from 0.09 to
  // 0.45.
  const float from = size * 0.1f, to = size * 0.5f;
  layOut(from, colour.a);
  engine::Ref<engine::GameObject> rippleRef(ripple);
  // Shared because the getter and the setter are separate closures that outlive this call and must
  // see the same number.
  auto progress = std::make_shared<float>(0.0f);
  engine::Tweens::To([progress] { return *progress; },
                     [progress, layOut, from, to, alpha = colour.a](float t) {
                       *progress = t;
                       // Quick at first, slowing as it fades out.
                       const float eased = 1.0f - (1.0f - t) * (1.0f - t);
                       // Halfway, at t = 0.5, `eased` is 0.75: a ring of size 0.9 has reached a
                       // radius of 0.36 while its alpha has dropped from 0.8 to 0.4.
                       layOut(from + (to - from) * eased, alpha * (1.0f - t));
                     },
                     1.0f, rippleTime)
      .Target(ripple)
      .OnComplete([rippleRef] {
        // The ripple is a child of this object and may be gone before the tween completes, hence
        // the check.
        if (rippleRef) engine::Destroy(*rippleRef.Get());
      });
}
