#pragma once
#include <string>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "runner/RunwayGenerator.h"
#include "support/AppFixture.h"

namespace herd::test {

/// Segment templates authored at width 30, as designers make them: a body, then "start" at
/// the origin, "end" 30 ahead and one marker per lane half way along (children 1 to 5, so a
/// runway of width w scales them by w / 30).
class RunnerTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    WriteSegment("templates/runner/straight.json", "Straight", "Cube");
    WriteSegment("templates/runner/plank.json", "Plank", "Plank");
    content.Write("templates/runner/no_end.json", R"({"name": "NoEnd", "children": [
      {"name": "Cube"}, {"name": "start"}, {"name": "a"}, {"name": "b"}, {"name": "c"}, {"name": "d"}]})");
    StartApp();
  }

  void WriteSegment(const std::string& path, const std::string& name, const std::string& body,
                    const std::string& extraChildren = "") {
    content.Write(path, R"({"name": ")" + name + R"(", "children": [
      {"name": ")" + body + R"(", "transform": {"position": [0, 0, 1], "scale": [30, 3, 30]}},
      {"name": "start"},
      {"name": "end", "transform": {"position": [0, 0, 30]}},
      {"name": "left", "transform": {"position": [-10, 0, 15]}},
      {"name": "center", "transform": {"position": [0, 0, 15]}},
      {"name": "right", "transform": {"position": [10, 0, 15]}})" +
                          extraChildren + "]}");
  }

  static RunwayItem Item(const std::string& path, glm::vec3 rotation = glm::vec3(0)) {
    RunwayItem item;
    item.obj.path = path;
    item.obj.desc = engine::Content::Template(path);
    item.rotation = rotation;
    return item;
  }

  /// A generator on a fresh object, created (so `instance` is set).
  RunwayGenerator& MakeGenerator(std::vector<RunwayItem> items, float width = 7) {
    auto& g = engine::GameObject::Create("Runway").AddComponent<RunwayGenerator>();
    g.allRunwayItems = std::move(items);
    g.runWayWide = width;
    return g;
  }

  /// A start or end piece laid out like a segment, in the scene.
  engine::GameObject& MakePiece(const char* name) {
    engine::GameObject& piece = engine::Content::Instantiate("templates/runner/plank.json");
    piece.Name(name);
    return piece;
  }
};

}  // namespace herd::test
