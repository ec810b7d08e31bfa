/*
 * Builds a strip of island pieces in a row from the world origin. Generate replaces the former
 * strip's container, shuffles the authored kinds by the strip's seed and then draws one kind for
 * each slot. The start component only passes its own strip to a generator in its first frame, and
 * does nothing when none is set.
 */
#include "runner/IslandGenerator.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "runner/GeneratedContainer.h"
#include "toolkit/Common.h"
#include "toolkit/PelmorExtensions.h"

void IslandGenerator::Describe(engine::FieldList<IslandGenerator>& f) {
  f.Field("defaultShow", &IslandGenerator::defaultShow);
  f.Field("allIslandItems", &IslandGenerator::allIslandItems);
  f.Field("Size", &IslandGenerator::Size, engine::Limit::Between(0, 1e4));
}
HERD_REGISTER_COMPONENT(IslandGenerator);

void IslandGeneratorStart::Describe(engine::FieldList<IslandGeneratorStart>& f) {
  f.Field("generator", &IslandGeneratorStart::generator);
  f.Field("island", &IslandGeneratorStart::island);
}
HERD_REGISTER_COMPONENT(IslandGeneratorStart);

IslandGenerator& IslandGenerator::Generate(const IslandInfo& island, bool editor) {
  (void)editor;
  currentIsland = island;
  engine::Transform& container = ReplaceGeneratedContainer(transform(), "Generated Island");

  // Reads the seed from currentIsland, so it must come after the assignment above.
  ReRandomTileItem();
  Islands.clear();
  if (island.length > 0 && shuffledIslandItems.empty()) {
    engine::Log::Error(gameObject().Name() + ": IslandGenerator has no island items for a strip of " +
                       std::to_string(island.length) + "; the strip stays empty");
    return *this;
  }
  for (int i = 0; i < island.length; ++i) {
    const IslandItem item = Pelmor::PelmorExtensions::GetToLast(shuffledIslandItems);
    if (!item.obj) {
      engine::Log::Error(gameObject().Name() + ": island item without a template; piece " + std::to_string(i) +
                         " left out");
      // The slot stays a gap: with Size.z 10 and piece 1 of 3 left out, pieces stand at z 0 and 20
      // and Islands has 2 entries, so an index into Islands need not be the slot number.
      continue;
    }
    engine::GameObject& piece = item.obj.Instantiate(&container);
    piece.transform().Position(glm::vec3(0, 0, Size.z * static_cast<float>(i)));
    piece.SetActive(defaultShow);
    Islands.emplace_back(piece);
  }
  return *this;
}

void IslandGenerator::ReRandomTileItem() {
  // Shuffles a copy, so each build starts from the authored order and not from an earlier shuffle.
  std::vector<IslandItem> items = allIslandItems;
  Helper::Common::ShuffleArray(items, currentIsland.seed);
  shuffledIslandItems.assign(items.begin(), items.end());
}

void IslandGeneratorStart::OnFirstFrame() {
  if (generator) generator->Generate(island);
}
