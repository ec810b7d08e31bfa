/*
 * Runs a level from spawning to result. GameBuild sets the counters and fills two lists: _list
 * holds the animals still in play and shrinks with each death, while herd_ keeps the spawned
 * copies so that ReturnHerd can recycle them. EnemyInfo marks a killer as caught, EnemyDeath
 * removes an animal and weighs loss against win, and GameEnd fixes the result, which stands until
 * the next build clears it. GameNext then reloads the scene or rebuilds in place.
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
#include "engine/Tween.h"
#include "engine/graph/GraphHost.h"
#include "engine/graph/Operations.h"
#include "puzzle/LevelControllerPuzzle.h"
#include "toolkit/DictPool.h"
#include "toolkit/EventManager.h"
#include "toolkit/PelmorExtensions.h"
#include "toolkit/PelmorStringExtensions.h"

using Pelmor::EventManager;
using Pelmor::PelmorExtensions;
using Pelmor::PelmorStringExtensions;

HERD_REGISTER_COMPONENT(PuzzleManager);

// The animals ask the running level for their herd and whether play is on.
[[maybe_unused]] static const bool animalLevelFilled = [] {
  // Only stored during static initialisation; Instance() is looked up at each call, so the
  // functions follow whichever manager is current.
  AnimalLevel::AliveAnimals = []() -> std::vector<engine::Ref<AnimalBody>>& {
    return PuzzleManager::Instance().ALiveAnimals();
  };
  AnimalLevel::PlayOn = [] { return PuzzleManager::Instance().GameType(); };
  return true;
}();

HERD_REGISTER_OPERATION(PuzzleManager, GameNext, {"win"});
HERD_REGISTER_OPERATION(PuzzleManager, GameStart);

void PuzzleManager::CheckContent(const engine::ContentCheck& check) const {
  if (animals.empty()) check.Fail("animals", "expected at least one animal template");
  if (player) {
    const glm::vec3 scale = player->transform().LossyScale();
    // One zero axis is enough to flatten the whole herd, hence the test of each axis and not of
    // the sum.
    if (scale.x == 0 || scale.y == 0 || scale.z == 0)
      check.Fail("player", "the herd's container '" + player->Name() + "' is scaled to nothing");
  }
}

void PuzzleManager::Describe(engine::FieldList<PuzzleManager>& f) {
  f.Field("animals", &PuzzleManager::animals)
      .Field("reloadScene", &PuzzleManager::reloadScene)
      .Field("player", &PuzzleManager::player)
      .Field("UiMap", &PuzzleManager::UiMap);
}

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
  // Builds before subscribing, so events raised during this first build do not reach the handlers
  // below.
  LevelControllerPuzzle::instance->BuildLevel();
  EventManager::GameType.AddListener(*this, [this](bool ready) { GameTypeChange(ready); });
  EventManager::EnemyDeath.AddListener(*this, [this](const engine::Ref<engine::Transform>& t) { EnemyDeath(t); });
  EventManager::EnemyInfo.AddListener(*this, [this](const engine::Ref<engine::Transform>& t) { EnemyInfo(t); });
}

// Index 0 gives a herd of 5, 1 killer and an allowance of min(2, 3) = 2. Index 18 gives 20, 4 and
// min(8, 6) = 6. Killers stop at 6 from index 28 on, which also caps the allowance at 8, while the
// herd keeps growing by one per level.
PuzzleManager::Difficulty PuzzleManager::DifficultyOf(int levelIndex) {
  const int c = std::max(levelIndex + 2, 5);
  int k = static_cast<int>(std::fabs(static_cast<float>(c) / 5.0f));
  k = std::max(std::min(k, 6), 1);
  return {c, k, std::min((c - k) / 2, k + 2)};
}

void PuzzleManager::BeforeBuild(const LevelItemPuzzle&, bool) {}

// Neither _list nor herd_ is emptied here, so a rebuild in place relies on ReturnHerd having run
// first.
void PuzzleManager::GameBuild(bool editor) {
  if (editor) return;
  const Difficulty d = DifficultyOf(LevelControllerPuzzle::instance->levelIndex);
  const int c = d.herd;
  const int k = d.killers;

  totalCount = c;
  maxKiller = k;
  killerIndex = 0;
  maxNormal = c - k;
  canDeadNormal = d.allowance;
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
    const float r = engine::Random::Value();
    // Killers are drawn at random, up to k of them. The loop only ever sets the flag, so the count
    // relies on copies arriving with `killer` false.
    if (r <= killerChance && killerIndex < k) {
      body->killer = true;
      ++killerIndex;
    }
    // The last k animals make up any shortfall: with a herd of 20 and 4 killers, if the first 16
    // draws gave just one, the animals from n = 16 on become killers until there are 4.
    if (!body->killer && n >= c - k && killerIndex < k) {
      body->killer = true;
      ++killerIndex;
    }
    copy.SetActive(false);
  }
}

// A false value is only logged; the end of play is handled in GameEnd.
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

// A null or unlisted enemy removes nothing, but the level is still judged. The removal has to come
// before the count, or this death would not show in it.
void PuzzleManager::EnemyDeath(const engine::Ref<engine::Transform>& enemy) {
  if (enemy) {
    AnimalBody* body = enemy->gameObject().GetComponent<AnimalBody>();
    auto it = std::find_if(_list.begin(), _list.end(), [body](const engine::Ref<AnimalBody>& a) { return a.Get() == body; });
    if (body && it != _list.end()) _list.erase(it);
  }
  const auto [alive, killersAlive] = AnimalsCount();
  // Normal animals missing from the list count as eaten. With 16 normal animals and an allowance
  // of 6, 11 alive means 5 eaten and 1 left; the next one eaten loses the level.
  const int eaten = maxNormal - alive;
  const int left = canDeadNormal - eaten;
  // The loss is tested first, so when both conditions hold in one call, GameEnd keeps the loss and
  // ignores the win.
  if (left <= 0) GameEnd(false);
  if (killerIndex <= 0 || killersAlive <= 0) GameEnd(true);
  engine::Log::Info("normal: " + std::to_string(left) + " , " + std::to_string(eaten) + " , killer: " +
                    std::to_string(killersAlive));
}

// Ignores normal animals and those no longer listed. A caught killer stays in _list here; its
// removal and the win test belong to EnemyDeath.
void PuzzleManager::EnemyInfo(const engine::Ref<engine::Transform>& enemy) {
  if (!enemy) return;
  AnimalBody* body = enemy->gameObject().GetComponent<AnimalBody>();
  if (!body || !body->killer) return;
  auto it = std::find_if(_list.begin(), _list.end(), [body](const engine::Ref<AnimalBody>& a) { return a.Get() == body; });
  if (it == _list.end()) return;
  body->CurrentState(AnimalType::Dead);
  --killerIndex;
}

void PuzzleManager::GameEnd(bool win) {
  // The first result stands: a death that arrives after the end (a prey whose delayed death
  // fires after the last killer was tapped) must neither end the level again nor advance it twice.
  if (result_) return;
  // Set before anything else is called, so a GameEnd reached from the steps below returns at once.
  result_ = win;
  // Reported before LevelUp moves the index on; the score is the normal animals saved.
  VoskSDK::OnGameFinished(win, static_cast<float>(AnimalsCount()[0]), AnalyticsLevel(), {});
  // The index moves on before the graph hears of the end, so a GameNext it calls builds the
  // following level. After a loss the index stays and the same level comes again.
  if (win) LevelUp();
  engine::Application::Current().ActiveScene().Variables().Set("GameType", false);
  if (UiMap) engine::GraphHost::RaiseCustomEvent(*UiMap, "GameEnd", {engine::Value(win)});
  const glm::vec4 colour = win ? glm::vec4{0, 1, 0, 1} : glm::vec4{1, 0, 0, 1};
  engine::Log::Info("Game End : " + PelmorStringExtensions::AddColor(win ? "True" : "False", colour) +
                    " , total: " + std::to_string(_list.size()));
  // Iterates a copy, because a state change that led to EnemyDeath would erase from _list during
  // the loop.
  const auto herd = _list;
  for (const auto& animal : herd) {
    if (!animal) continue;
    // A win gives normal animals Win and remaining killers Fail; a loss swaps the two.
    const bool happy = animal->killer ? !win : win;
    animal->CurrentState(happy ? AnimalType::Win : AnimalType::Fail);
  }
}

// Without a controller the index counts as 0, so the name is "level_1".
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

// Works from herd_, since dead animals have already left _list. Both lists are emptied before the
// first Destroy, so whatever recycling sets off finds them empty and not half processed.
void PuzzleManager::ReturnHerd() {
  std::vector<engine::GameObject*> copies;
  for (const auto& copy : herd_)
    if (copy) copies.push_back(copy.Get());
  herd_.clear();
  _list.clear();
  for (engine::GameObject* copy : copies) Pelmor::DictPool::instance->Destroy(*copy, true, false);
}
