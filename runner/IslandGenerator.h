#pragma once
#include <deque>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "engine/Component.h"
#include "engine/Content.h"
#include "engine/Ref.h"

/// One island strip: how many pieces, and the seed of their order.
struct IslandInfo {
  /// [Limit: pieces] The longest strip content or a tool may ask for: each piece is a scene
  /// object.
  static constexpr int kMaxLength = 2000;
  int length = 0;
  int seed = 0;

  static void Describe(engine::FieldList<IslandInfo>& f) {
    f.Field("length", &IslandInfo::length, engine::Limit::Between(0, kMaxLength));
    f.Field("seed", &IslandInfo::seed);
  }
};

/// One authored island piece. Only the template is used by the generator; the rest describes
/// the piece for the designer.
struct IslandItem {
  engine::TemplateRef obj;
  glm::vec2 size{0};
  glm::vec3 startPoint{0};
  glm::vec3 endPoint{0};
  glm::vec3 rotation{0};

  static void Describe(engine::FieldList<IslandItem>& f) {
    f.Field("obj", &IslandItem::obj);
    f.Field("size", &IslandItem::size, engine::Limit::Between(0, 1e4));
    f.Field("startPoint", &IslandItem::startPoint, engine::Limit::Between(-1e4, 1e4));
    f.Field("endPoint", &IslandItem::endPoint, engine::Limit::Between(-1e4, 1e4));
    f.Field("rotation", &IslandItem::rotation);
  }
};

/// Lines island pieces up along world z under its child "Generated Island", `Size.z` apart,
/// drawing the kinds in an order shuffled with the strip's seed and cycled: equal strips from
/// equal lists are always the same.
class IslandGenerator : public engine::Component {
 public:
  static void Describe(engine::FieldList<IslandGenerator>& f);
  std::vector<IslandItem> allIslandItems;
  /// Piece spacing; only z is used. [Units: m]
  glm::vec3 Size{0};
  /// The pieces of the last generation, in placing order.
  std::vector<engine::Ref<engine::GameObject>> Islands;

  /// Replaces "Generated Island" and `Islands`. `editor` changes nothing: the strip is always
  /// rebuilt. An empty `allIslandItems` with pieces to place is one error line and leaves an
  /// empty container.
  IslandGenerator& Generate(const IslandInfo& island, bool editor = false);

  const IslandInfo& CurrentIsland() const { return currentIsland; }
  bool DefaultShow() const { return defaultShow; }
  void DefaultShow(bool show) { defaultShow = show; }

 private:
  friend struct IslandGeneratorFields;
  void ReRandomTileItem();

  bool defaultShow = true;
  std::deque<IslandItem> shuffledIslandItems;
  IslandInfo currentIsland;
};

/// Generates `island` with the generator beside it in its first frame, so a scene can show a
/// strip without code of its own.
class IslandGeneratorStart : public engine::Component {
 public:
  static void Describe(engine::FieldList<IslandGeneratorStart>& f);
  engine::Ref<IslandGenerator> generator;
  IslandInfo island;

 protected:
  void OnFirstFrame() override;
};
