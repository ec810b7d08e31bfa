#pragma once
#include <gtest/gtest.h>

#include <string>

#include "engine/Scene.h"
#include "engine/graph/GraphHost.h"
#include "support/AppFixture.h"

namespace herd::test {

/// An application with graph and scene files written into its temporary content folder.
class GraphTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartApp();
  }
  void WriteGraph(const std::string& name, const std::string& json) { content.Write("graphs/" + name, json); }
  /// Writes and loads "scenes/test.json"; throws ContentError for a bad file.
  void LoadScene(const std::string& json) {
    content.Write("scenes/test.json", json);
    app->LoadSceneFileNow("scenes/test.json");
  }
  engine::GameObject& Object(const std::string& path) {
    engine::GameObject* go = app->ActiveScene().Find(path);
    if (!go) throw std::runtime_error("no object " + path);
    return *go;
  }
  engine::SceneVariables& Variables() { return app->ActiveScene().Variables(); }
  /// The message of the ContentError a scene load throws, or "" when it loads.
  std::string LoadError(const std::string& json) {
    try {
      LoadScene(json);
    } catch (const engine::ContentError& e) {
      return e.what();
    }
    return "";
  }
};

}  // namespace herd::test
