#pragma once
#include <vector>

#include "engine/Component.h"
#include "engine/Content.h"
#include "engine/Ref.h"
#include "engine/Registry.h"

class RunwayGenerator;

/// Scenery beside a laid runway: for every segment and each side, with the chance `density`,
/// one of `props` a little way off the road, turned and sized at random from a generator seeded
/// with the runway's seed (the same level always looks the same; the level's own generator is
/// left alone). A prop that would stand on the road, or within `clearance` of it (where the
/// runway bends back near itself), is left out. Each Build replaces the child "Generated
/// Scenery". Main thread only.
class RunwayScenery : public engine::Component {
 public:
  static constexpr const char* kContainerName = "Generated Scenery";

  engine::Ref<RunwayGenerator> runway;
  std::vector<engine::TemplateRef> props;
  /// [Limit: 0..1] Chance of a prop per segment and side.
  float density = 0.8f;
  /// [Units: world units] How far beyond the road's edge a prop may stand.
  float nearest = 1.5f;
  float farthest = 9.0f;
  /// [Units: world units] Ground kept free round the road.
  float clearance = 1.2f;
  /// [Units: world units] Height of the ground the props stand on.
  float groundHeight = -0.25f;

  /// Places the scenery of the runway as it is laid now.
  void Build();

  static void Describe(engine::FieldList<RunwayScenery>& f);
};
