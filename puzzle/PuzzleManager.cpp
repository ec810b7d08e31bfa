/*
 * Raises a herd for the current level, follows it through taps and deaths, and settles one result.
 * The first frame builds the level through the controller and then subscribes to the hub: a true
 * GameType event drops the herd, EnemyInfo turns a tap into a dead killer or a counted miss, and
 * EnemyDeath takes the animal off `_list`, recounts and may call GameEnd. GameEnd reports,
 * advances the level index on a win, closes play and tells the screens and animals. GameNext then
 * reloads the scene or builds again in place from pooled copies.
 */
#include "puzzle/PuzzleManager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "analytics/VoskSDK.h"
#include "animals/AnimalBody.h"
#include "animals/AnimalLevel.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/SceneAtLoad.h"
#include "engine/Tween.h"
#include "engine/graph/GraphHost.h"
#include "engine/graph/Operations.h"
#include "puzzle/LevelControllerPuzzle.h"
#include "toolkit/DictPool.h"
#include "toolkit/EventManager.h"
#include "toolkit/GlobalVariables.h"
#include "toolkit/PelmorExtensions.h"
#include "toolkit/PelmorStringExtensions.h"

using Pelmor::EventManager;
using Pelmor::PelmorExtensions;
using Pelmor::PelmorStringExtensions;

HERD_REGISTER_COMPONENT(PuzzleManager);

// The animals ask the running level for their herd and whether play is on.
[[maybe_unused]] static const bool animalLevelFilled = [] {
  // Both hooks are set during static initialisation, so each looks up `Instance()` when it is
  // called rather than holding on to a manager from one scene.
  AnimalLevel::AliveAnimals = []() -> std::vector<engine::Ref<AnimalBody>>& {
    return PuzzleManager::Instance().ALiveAnimals();
  };
  AnimalLevel::PlayOn = [] { return PuzzleManager::Instance().GameType(); };
  return true;
}();

HERD_REGISTER_OPERATION(PuzzleManager, GameNext, {"win"});
HERD_REGISTER_OPERATION(PuzzleManager, GameStart);
HERD_REGISTER_OPERATION(PuzzleManager, GameContinue);
HERD_REGISTER_OPERATION(PuzzleManager, PlayAtOnce);

namespace {
// Kept across the reload between a level and the next (the toolkit's process-wide store).
constexpr const char* kPlayAtOnceKey = "playAtOnce";
}  // namespace

void PuzzleManager::CheckContent(const engine::ContentCheck& check) const {
  if (animals.empty()) check.Fail("animals", "expected at least one animal template");
  if (player) {
    const glm::vec3 scale = player->transform().LossyScale();
    if (scale.x == 0 || scale.y == 0 || scale.z == 0)
      check.Fail("player", "the herd's container '" + player->Name() + "' is scaled to nothing");
  }
}

void LevelShape::Describe(engine::FieldList<LevelShape>& f) {
  f.Field("herd", &LevelShape::herd)
      .Field("killers", &LevelShape::killers)
      .Field("allowance", &LevelShape::allowance)
      .Field("misses", &LevelShape::misses);
}

namespace {

// Each value is bounded by the ones before it, so a shape is checked whole, where it is written.
void KeepShape(PuzzleManager& game, LevelShape&& shape, const engine::Json& j, engine::LoadContext& ctx) {
  auto within = [&](const char* what, int value, int min, int max) {
    if (value < min || value > max)
      ctx.Fail("expected \"" + std::string(what) + "\" from " + std::to_string(min) + " to " + std::to_string(max) +
               ", got " + std::to_string(value) + " in " + j.dump());
  };
  // The herd comes first because the later limits are computed from it: a herd of 10 allows 1 to 9
  // killers, and with 3 killers the allowance may be 1 to 7.
  within("herd", shape.herd, 2, 60);
  within("killers", shape.killers, 1, shape.herd - 1);
  within("allowance", shape.allowance, 1, shape.herd - shape.killers);
  within("misses", shape.misses, 0, 99);
  game.curve.push_back(shape);
}

}  // namespace

void PuzzleManager::Describe(engine::FieldList<PuzzleManager>& f) {
  engine::FieldList<LevelShape> shape;
  LevelShape::Describe(shape);
  f.Field("animals", &PuzzleManager::animals)
      .Field("reloadScene", &PuzzleManager::reloadScene)
      .Field("player", &PuzzleManager::player)
      .Field("UiMap", &PuzzleManager::UiMap)
      .Field("wrongTaps", &PuzzleManager::wrongTaps)
      .Records<LevelShape>("curve", std::move(shape), "an array of level shapes", KeepShape)
      .InScene([](const PuzzleManager&, const engine::ContentCheck& at, const engine::SceneAtLoad& scene) {
        // Its first frame builds the level through the controller, which registers on creation.
        if (!scene.FirstActive<LevelControllerPuzzle>())
          at.FailEntry("expected an active LevelControllerPuzzle in the scene to build the levels; there is none");
      });
}

// A tapped killer still counts here until its EnemyDeath takes it off `_list`, whereas
// `killerIndex` drops at the tap. Empty references are skipped.
std::array<int, 2> PuzzleManager::AnimalsCount() const {
  std::array<int, 2> counts{0, 0};
  for (const auto& animal : _list)
    if (animal) ++counts[animal->killer ? 1 : 0];
  return counts;
}

bool PuzzleManager::GameType() const {
  return engine::Application::Current().ActiveScene().Variables().IsTrue("GameType");
}

void PuzzleManager::OnFirstFrame() {
  LevelControllerPuzzle::instance->BuildLevel();
  EventManager::GameType.AddListener(*this, [this](bool ready) { GameTypeChange(ready); });
  EventManager::EnemyDeath.AddListener(*this, [this](const engine::Ref<engine::Transform>& t) { EnemyDeath(t); });
  EventManager::EnemyInfo.AddListener(*this, [this](const engine::Ref<engine::Transform>& t) { EnemyInfo(t); });
}

// The herd is index + 2 but at least 5, the killers are one per five animals, from 1 to 6, and the
// allowance is half the normal animals, capped at killers + 2. Index 0 gives 5, 1, 2 and 3 misses;
// index 8 gives 10, 2, 4 and 4; index 28 gives 30, 6, 8 and 8. From there on only the herd grows.
PuzzleManager::Difficulty PuzzleManager::DifficultyOf(int levelIndex) {
  const int c = std::max(levelIndex + 2, 5);
  int k = static_cast<int>(std::fabs(static_cast<float>(c) / 5.0f));
  k = std::max(std::min(k, 6), 1);
  return {c, k, std::min((c - k) / 2, k + 2), k + 2};
}

PuzzleManager::Difficulty PuzzleManager::DifficultyAt(int levelIndex) const {
  if (curve.empty()) return DifficultyOf(levelIndex);
  const LevelShape& s = curve[static_cast<size_t>(std::clamp(levelIndex, 0, static_cast<int>(curve.size()) - 1))];
  return {s.herd, s.killers, s.allowance, s.misses > 0 ? s.misses : s.killers + 2};
}

void PuzzleManager::BeforeBuild(const LevelItemPuzzle&, bool) {}

void PuzzleManager::GameBuild(bool editor) {
  if (editor) return;
  const Difficulty d = DifficultyAt(LevelControllerPuzzle::instance->levelIndex);
  const int c = d.herd;
  const int k = d.killers;

  totalCount = c;
  maxKiller = k;
  killerIndex = 0;
  maxNormal = c - k;
  canDeadNormal = d.allowance;
  canWrongTap_ = d.misses;
  wrongTapCount_ = 0;
  // Reopens the level: while a result is set, GameEnd returns at once and wrong taps are not
  // counted.
  result_.reset();

  const float killerChance = static_cast<float>(k) / static_cast<float>(c);
  engine::Transform& container = player->transform();
  for (int n = 0; n < c; ++n) {
    const engine::TemplateRef& species = PelmorExtensions::RandToEnd(animals, c);
    engine::GameObject& copy = Pelmor::DictPool::instance->Create(species, &container, false, true);
    const float x = engine::Random::Range(-3.0f, 3.0f);
    const float y = engine::Random::Range(3.0f, 5.0f);
    const float z = engine::Random::Range(-3.0f, 3.0f);
    copy.transform().LocalPosition({x, y, z});
    copy.transform().LocalEulerAngles({0.0f, engine::Random::Range(-360.0f, 360.0f), 0.0f});

    AnimalBody* body = copy.GetComponent<AnimalBody>();
    _list.emplace_back(body);
    herd_.emplace_back(copy);
    // Each animal draws with chance killers / herd until the quota is full, and whatever is still
    // missing falls to the last `k` animals below. With 10 animals and 2 killers the chance is
    // 0.2, and if the first eight draws miss, animals 8 and 9 become the killers. The count
    // assumes that bodies arrive with `killer` false.
    const float r = engine::Random::Value();
    if (r <= killerChance && killerIndex < k) {
      body->killer = true;
      ++killerIndex;
    }
    if (!body->killer && n >= c - k && killerIndex < k) {
      body->killer = true;
      ++killerIndex;
    }
    copy.SetActive(false);
  }
}

void PuzzleManager::GameTypeChange(bool ready) {
  engine::Log::Info("game type: " + PelmorStringExtensions::AddColor(ready ? "True" : "False", {0, 1, 0, 1}));
  if (ready) GameStart();
}

void PuzzleManager::GameStart() {
  VoskSDK::OnGameStarted(AnalyticsLevel());
  // FallIn only starts tweens, but a copy keeps the list safe from anything a caller adds.
  const auto herd = _list;
  for (const auto& animal : herd)
    if (animal) animal->FallIn();
}

void PuzzleManager::EnemyDeath(const engine::Ref<engine::Transform>& enemy) {
  if (enemy) {
    AnimalBody* body = enemy->gameObject().GetComponent<AnimalBody>();
    auto it = std::find_if(_list.begin(), _list.end(), [body](const engine::Ref<AnimalBody>& a) { return a.Get() == body; });
    if (body && it != _list.end()) _list.erase(it);
  }
  const auto [alive, killersAlive] = AnimalsCount();
  // `alive` counts normal animals only. With 10 animals, 2 of them killers, `maxNormal` is 8; 5
  // normal animals left means 3 eaten, and an allowance of 4 leaves 1.
  const int eaten = maxNormal - alive;
  const int left = canDeadNormal - eaten;
  // Loss is tested before the win, and GameEnd keeps the first result, so a death that uses up the
  // allowance loses the level even when no killer is left.
  if (left <= 0) GameEnd(false);
  if (killerIndex <= 0 || killersAlive <= 0) GameEnd(true);
  engine::Log::Info("normal: " + std::to_string(left) + " , " + std::to_string(eaten) + " , killer: " +
                    std::to_string(killersAlive));
}

void PuzzleManager::EnemyInfo(const engine::Ref<engine::Transform>& enemy) {
  if (!enemy) return;
  AnimalBody* body = enemy->gameObject().GetComponent<AnimalBody>();
  if (body && !body->killer && wrongTaps && !result_) {
    // Every animal's tap test raises EnemyInfo: for a normal animal it was a wrong tap.
    ++wrongTapCount_;
    engine::Log::Info("wrong taps: " + std::to_string(wrongTapCount_) + " of " + std::to_string(canWrongTap_));
    if (wrongTapCount_ >= canWrongTap_) GameEnd(false);
    return;
  }
  if (!body || !body->killer) return;
  auto it = std::find_if(_list.begin(), _list.end(), [body](const engine::Ref<AnimalBody>& a) { return a.Get() == body; });
  if (it == _list.end()) return;
  // EnemyDeath, not this method, removes the animal from `_list` and decides the win.
  body->CurrentState(AnimalType::Dead);
  --killerIndex;
}

void PuzzleManager::GameEnd(bool win) {
  // The first result stands: a death that arrives after the end (a prey whose delayed death
  // fires after the last killer was tapped) must neither end the level again nor advance it twice.
  if (result_) return;
  // Set before anything below runs, so a GameEnd call that the graphs or animals cause in turn
  // stops at the check above.
  result_ = win;
  // Reported before LevelUp moves the index on; the score is the normal animals saved.
  VoskSDK::OnGameFinished(win, static_cast<float>(AnimalsCount()[0]), AnalyticsLevel(), {});
  if (win) LevelUp();
  // Play is closed before the graphs and animals hear of the end, so any of them that asks
  // GameType() gets false.
  engine::Application::Current().ActiveScene().Variables().Set("GameType", false);
  if (UiMap) engine::GraphHost::RaiseCustomEvent(*UiMap, "GameEnd", {engine::Value(win)});
  const glm::vec4 colour = win ? glm::vec4{0, 1, 0, 1} : glm::vec4{1, 0, 0, 1};
  engine::Log::Info("Game End : " + PelmorStringExtensions::AddColor(win ? "True" : "False", colour) +
                    " , total: " + std::to_string(_list.size()));
  const auto herd = _list;
  for (const auto& animal : herd) {
    if (!animal) continue;
    // On a win the normal animals get Win and the killers Fail; on a loss it is the other way
    // round.
    const bool happy = animal->killer ? !win : win;
    animal->CurrentState(happy ? AnimalType::Win : AnimalType::Fail);
  }
}

std::string PuzzleManager::AnalyticsLevel() const {
  const LevelControllerPuzzle* levels = LevelControllerPuzzle::instance.Get();
  return "level_" + std::to_string((levels ? levels->levelIndex : 0) + 1);
}

void PuzzleManager::LevelUp() { LevelControllerPuzzle::instance->LevelUp(); }

void PuzzleManager::GameNext(bool) {
  if (!reloadScene) {
    // Only the level's tweens stop: the pool's recycle ends each copy's own (its fall, its
    // shrink, a meal's delayed death); the scene's decor and screens go on moving.
    ReturnHerd();
    // GameBuild only appends to `_list` and `herd_`, so the old herd must be gone first, or its
    // animals would count in the new level.
    LevelControllerPuzzle::instance->BuildLevel();
    return;
  }
  engine::Tweens::KillAll();
  engine::Application& app = engine::Application::Current();
  const int index = app.ActiveScene().BuildIndex();
  if (index < 0) {
    engine::Log::Error("PuzzleManager: the scene '" + app.ActiveScene().Name() + "' has no build index to load again");
    return;
  }
  app.LoadScene(index);
}

void PuzzleManager::GameContinue() {
  if (!reloadScene) {
    GameNext(true);
    // The herd must be built before the event, because GameTypeChange drops whatever `_list`
    // holds. The variable is set before the event so that listeners asking GameType() already get
    // true.
    engine::Application::Current().ActiveScene().Variables().Set("GameType", true);
    EventManager::GameType.Raise(true);
    return;
  }
  // Stored before the reload, which replaces this manager; the flag is how the next scene learns
  // to start play.
  GlobalVariables::Set(kPlayAtOnceKey, true);
  GameNext(true);
}

bool PuzzleManager::PlayAtOnce() {
  const bool atOnce = GlobalVariables::Get<bool>(kPlayAtOnceKey);
  GlobalVariables::Set(kPlayAtOnceKey, false);
  return atOnce;
}

void PuzzleManager::ReturnHerd() {
  // Plain pointers are gathered and both lists emptied before the first Destroy, so nothing that
  // the pool's recycling sets off can find the old herd through this manager. Copies already gone
  // are skipped.
  std::vector<engine::GameObject*> copies;
  for (const auto& copy : herd_)
    if (copy) copies.push_back(copy.Get());
  herd_.clear();
  _list.clear();
  for (engine::GameObject* copy : copies) Pelmor::DictPool::instance->Destroy(*copy, true, false);
}
