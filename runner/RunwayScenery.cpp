/*
 * Turns the runway's current segments into roadside props, so the runway must be laid before Build
 * runs. Build takes six random draws for each side of a segment, places the prop along the axes of
 * the segment's first child, and asks RunnerLevelCheck whether the spot is free. The results hang
 * under one container, which the next Build finds by name and destroys.
 */
#include "runner/RunwayScenery.h"

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "runner/RunnerLevelCheck.h"
#include "runner/RunwayGenerator.h"
#include "toolkit/SeededRandom.h"

HERD_REGISTER_COMPONENT(RunwayScenery);

void RunwayScenery::Describe(engine::FieldList<RunwayScenery>& f) {
  f.Field("runway", &RunwayScenery::runway)
      .Field("props", &RunwayScenery::props)
      .Field("density", &RunwayScenery::density)
      .Field("nearest", &RunwayScenery::nearest)
      .Field("farthest", &RunwayScenery::farthest)
      .Field("clearance", &RunwayScenery::clearance)
      .Field("groundHeight", &RunwayScenery::groundHeight);
}

void RunwayScenery::Build() {
  // Runs before the early return below, so a Build without a runway or props still clears the old
  // scenery.
  if (engine::Transform* old = transform().Find(kContainerName)) engine::DestroyNow(old->gameObject());
  engine::GameObject& container = engine::GameObject::Create(kContainerName, &transform());
  if (!runway || props.empty()) return;
  Pelmor::SeededRandom random(runway->CurrentRunway().seed + 7919);
  const float half = runway->runWayWide / 2;
  for (const auto& segment : runway->Segments()) {
    // A segment skipped here makes no draws, so later segments take the numbers it would have
    // used.
    if (!segment || segment->transform().ChildCount() == 0) continue;
    const engine::Transform& body = segment->transform().GetChild(0);
    const glm::vec3 across = body.Rotation() * glm::vec3(1, 0, 0);
    const glm::vec3 along = body.Rotation() * glm::vec3(0, 0, 1);
    for (float side : {-1.f, 1.f}) {
      // Every draw is made whether or not the prop stands, so one left out changes no other.
      const bool shown = random.NextDouble() < density;
      const int which = random.Next(0, static_cast<int>(props.size()));
      // Measured from the centre line: with a road 4 wide and the default distances, from 3.5 to
      // 11.
      const float out = half + nearest + static_cast<float>(random.NextDouble()) * (farthest - nearest);
      const float shift = (static_cast<float>(random.NextDouble()) - 0.5f) * runway->runWayWide;
      const float yaw = static_cast<float>(random.NextDouble()) * 360;
      const float size = 0.8f + 0.5f * static_cast<float>(random.NextDouble());
      glm::vec3 at = body.Position() + across * (side * out) + along * shift;
      at.y = groundHeight;
      if (!shown || !props[size_t(which)] || RunnerLevelCheck::OnRunway(*runway, at, clearance)) continue;
      engine::GameObject& prop = props[size_t(which)].Instantiate(&container.transform());
      prop.transform().Position(at);
      prop.transform().Rotate(glm::vec3(0, yaw, 0));
      // Multiplies the template's own scale, by 0.8 to 1.3, so its proportions stay.
      prop.transform().LocalScale(prop.transform().LocalScale() * size);
    }
  }
}
