/*
 * Builds the puzzle scene for tests at a chosen level and offers the actions and queries they
 * need. A test may first edit a copy of the shipped content, then loads a level, starts play and
 * taps animals. Edits have to come before LoadLevel, which starts a new application on the content
 * chosen by then.
 */
#include "support/PuzzleScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/Lifecycle.h"
#include "engine/Prefs.h"
#include "engine/Random.h"
#include "engine/Tween.h"
#include "puzzle/LevelControllerPuzzle.h"
#include "toolkit/EventManager.h"

namespace herd::test {

// Index 0 gives a herd of 5, 1 killer, 4 normals, allowance min(2, 3) = 2 and 3 misses; index 18
// gives 20, 4, 16, min(8, 6) = 6 and 6.
Difficulty DifficultyOf(int levelIndex) {
  const int herd = std::max(levelIndex + 2, 5);
  const int killers = std::clamp(herd / 5, 1, 6);
  return {herd, killers, herd - killers, std::min((herd - killers) / 2, killers + 2), killers + 2};
}

Difficulty ShippedDifficulty(int levelIndex) {
  const nlohmann::json scene = nlohmann::json::parse(std::ifstream(std::string(HERD_CONTENT_DIR) + "/scenes/puzzle.json"));
  for (const auto& object : scene["objects"]) {
    if (object["name"] != "Game Manager") continue;
    const auto& curve = object["components"][0]["fields"]["curve"];
    // Indexes past the curve use its last entry, and negative ones its first.
    const auto& s = curve.at(static_cast<size_t>(std::clamp(levelIndex, 0, static_cast<int>(curve.size()) - 1)));
    const int herd = s["herd"], killers = s["killers"];
    return {herd, killers, herd - killers, s["allowance"], s["misses"]};
  }
  ADD_FAILURE() << "the shipped puzzle scene has no Game Manager";
  return {};
}

void PuzzleSceneTest::SetUp() {
  AppTest::SetUp();
  engine::Prefs::DeleteAll();
}

void PuzzleSceneTest::TearDown() {
  AppTest::TearDown();
  engine::Prefs::DeleteAll();
}

void PuzzleSceneTest::LoadLevel(int levelIndex, uint32_t seed) {
  app.reset();
  // The seed and the stored level must be in place before the scene's first step, which builds the
  // herd from them.
  engine::Random::Seed(seed);
  engine::Prefs::SetInt("levelIndex", levelIndex);
  StartApp(shipped_);
  app->LoadSceneNow(0);
  Step();
}

void PuzzleSceneTest::EditShippedScene(const std::function<void(nlohmann::json& scene)>& edit) {
  namespace fs = std::filesystem;
  const fs::path shipped = HERD_CONTENT_DIR;
  // Overwriting restores the shipped files, so a second edit starts afresh and loses the first
  // one's changes.
  fs::copy(shipped, content.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  const fs::path scenePath = content.Path() / "scenes/puzzle.json";
  nlohmann::json scene = nlohmann::json::parse(std::ifstream(scenePath));
  edit(scene);
  // The temporary stream closes at the end of the statement, so the file is complete before a
  // later load reads it.
  std::ofstream(scenePath) << scene.dump(2);
  shipped_ = false;
}

void PuzzleSceneTest::UseTheRulesOfTheIndex() {
  EditShippedScene([](nlohmann::json& scene) {
    for (auto& object : scene["objects"])
      if (object["name"] == "Game Manager") {
        object["components"][0]["fields"].erase("curve");
        object["components"][0]["fields"].erase("wrongTaps");
      }
  });
}

void PuzzleSceneTest::StartPlay() {
  // Set before the event is raised, so listeners that read the variable already find it true.
  app->ActiveScene().Variables().Set("GameType", true);
  Pelmor::EventManager::GameType.Raise(true);
}

void PuzzleSceneTest::StartPlayAndLand() {
  StartPlay();
  // Every animal lands at most 3 s after play starts.
  RunFor(3.1f);
}

std::vector<AnimalBody*> PuzzleSceneTest::Herd() const {
  std::vector<AnimalBody*> out;
  for (const auto& a : Game().ALiveAnimals())
    if (a) out.push_back(a.Get());
  return out;
}

std::vector<AnimalBody*> PuzzleSceneTest::Killers() const {
  std::vector<AnimalBody*> out;
  for (AnimalBody* a : Herd())
    if (a->killer) out.push_back(a);
  return out;
}

std::vector<AnimalBody*> PuzzleSceneTest::Normals() const {
  std::vector<AnimalBody*> out;
  for (AnimalBody* a : Herd())
    if (!a->killer) out.push_back(a);
  return out;
}

void PuzzleSceneTest::Tap(AnimalBody& animal) { engine::Lifecycle::SendTap(animal.gameObject()); }

int PuzzleSceneTest::LevelIndex() const { return LevelControllerPuzzle::instance->levelIndex; }

}  // namespace herd::test
