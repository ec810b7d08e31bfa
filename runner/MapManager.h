#pragma once
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/Registry.h"
#include "runner/LevelItem.h"

namespace engine {
class NavAgent;
class Transform;
}  // namespace engine
class RunwayGenerator;

/// The runner game's start and end signal: true when the game starts, false when it ends.
using GameType = engine::Event<bool>;

/// The runner game controller. Before its first frame it has LevelController::instance build the
/// level; one second later (a tween-driven delayed call) it starts the game. `GameBuild` is the
/// hook a derived controller extends to set up the built level.
class MapManager : public engine::Component {
 public:
  /// The last manager created.
  static inline engine::Ref<MapManager> instance;

  GameType gameType;
  /// The player and its agent, for derived controllers; not read here.
  engine::Ref<engine::Transform> player;
  engine::Ref<engine::NavAgent> playerAgent;

  void BeforeBuild() {}
  /// Records the built level and its runway.
  virtual void GameBuild(const LevelItem& level, RunwayGenerator& map, bool editor);
  /// Sets running and raises `gameType` with true.
  void GameStart();
  /// Clears running and raises `gameType` with false.
  void GameEnd();

  bool Running() const { return running; }
  const LevelItem& NowLevel() const { return nowLevel; }
  RunwayGenerator* CurrentMap() const { return currentMap.Get(); }

  static void Describe(engine::FieldList<MapManager>& f);

 protected:
  /// The manager's fields, for derived controllers' own lists.
  template <class T>
  static engine::FieldList<T>& DescribeManager(engine::FieldList<T>& f) {
    return f.Field("player", &T::player).Field("playerAgent", &T::playerAgent).InScene(
        [](const T&, const engine::ContentCheck& at, const engine::SceneAtLoad& scene) { NeedLevelController(at, scene); });
  }
  /// Refuses a scene without an active LevelController: nothing would build its level.
  static void NeedLevelController(const engine::ContentCheck& at, const engine::SceneAtLoad& scene);

  void OnCreate() override;
  void OnFirstFrame() override;

 private:
  LevelItem nowLevel;
  engine::Ref<RunwayGenerator> currentMap;
  bool running = false;
};
