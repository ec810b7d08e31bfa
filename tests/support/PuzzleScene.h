#pragma once
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

#include "animals/AnimalBody.h"
#include "puzzle/PuzzleManager.h"
#include "support/AppFixture.h"

namespace herd::test {

/// Difficulty of a level index as the game's rules state it (misses: the wrong tap that loses,
/// killers + 2).
struct Difficulty {
  int herd, killers, normals, allowance, misses;
};
Difficulty DifficultyOf(int levelIndex);
/// The shipped puzzle scene's shape of a level index, as its file writes it (the game manager's
/// `curve`, its last entry past the end).
Difficulty ShippedDifficulty(int levelIndex);

/// The shipped puzzle scene in a fresh application, on a fresh preferences store, with the
/// platform random source seeded.
class PuzzleSceneTest : public AppTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  /// Stores `levelIndex` as the player's progress, loads the shipped puzzle scene and runs its
  /// first frame, in which the herd is built (hidden).
  void LoadLevel(int levelIndex, uint32_t seed = 20240601);
  /// Makes later loads read a copy of the shipped content whose puzzle scene `edit` changed.
  void EditShippedScene(const std::function<void(nlohmann::json& scene)>& edit);
  /// Makes later loads read the shipped scene with its level curve and wrong-tap rule taken
  /// out: the difficulty then follows the level index alone, and a wrong tap only makes the
  /// animal hop.
  void UseTheRulesOfTheIndex();
  /// What the screens' graphs do when play starts: "GameType" true, then the hub's GameType.
  void StartPlay();
  /// Starts play and runs until every animal has landed and walks.
  void StartPlayAndLand();

  PuzzleManager& Game() const { return PuzzleManager::Instance(); }
  /// The listed herd (alive animals), in spawn order.
  std::vector<AnimalBody*> Herd() const;
  std::vector<AnimalBody*> Killers() const;
  std::vector<AnimalBody*> Normals() const;
  /// What the physics tap stage does for a tap on the animal's collider.
  void Tap(AnimalBody& animal);
  int LevelIndex() const;

 private:
  bool shipped_ = true;
};

}  // namespace herd::test
