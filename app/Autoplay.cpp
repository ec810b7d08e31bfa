#include "app/Autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "animals/AnimalBody.h"
#include "app/NewCount.h"
#include "engine/Application.h"
#include "engine/camera/Camera.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiRect.h"
#include "puzzle/LevelControllerPuzzle.h"
#include "puzzle/PuzzleManager.h"
#include "toolkit/SeededRandom.h"

namespace herd {

std::string FormatReport(const LevelReport& r) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", r.seconds);
  return "level=" + std::to_string(r.level) + " herd=" + std::to_string(r.herd) + " killers=" + std::to_string(r.killers) +
         " allowance=" + std::to_string(r.allowance) + " misses=" + std::to_string(r.misses) + " result=" + (r.won ? "won" : "lost") + " seconds=" + seconds;
}

namespace {

constexpr float kDt = 1.0f / 60.0f;

/// A person's habits, in simulated seconds.
constexpr float kLookBeforePlay = 0.5f;    // reading the start screen
constexpr float kLookAtResult = 1.5f;      // reading the end screen
constexpr float kMinThink = 1.0f;          // between two taps
constexpr float kMaxThink = 2.6f;
constexpr float kChaseNoticed = 0.3f;     // chance to go for an animal seen running after another

constexpr float kReaction = 0.5f;         // from noticing a giveaway to the tap
/// The scale of an animal's model before any meal.
constexpr float kBaseModelScale = 0.4f;

bool Tappable(const AnimalBody& a) {
  switch (a.CurrentState()) {
    case AnimalType::Daze:
    case AnimalType::Walking:
    case AnimalType::Eating:
    case AnimalType::Hunting:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<AutoplayPlayer> AutoplayPlayerNamed(std::string_view name) {
  if (name == "usual") return AutoplayPlayer::Usual;
  if (name == "watcher") return AutoplayPlayer::Watcher;
  if (name == "random") return AutoplayPlayer::Random;
  if (name == "spam") return AutoplayPlayer::Spam;
  return std::nullopt;
}

struct Autoplay::Impl {
  engine::Application& app;
  Pelmor::SeededRandom rand;
  AutoplayPlayer player;
  /// What the watcher has noticed this level: an animal and when it first gave itself away.
  struct Suspect {
    engine::Ref<AnimalBody> animal;
    double since;
  };
  std::vector<Suspect> suspects;
  /// The spam player's place in the herd list: the next animal it taps is at or after it.
  size_t spamNext = 0;

  Impl(engine::Application& a, std::optional<uint32_t> seed, AutoplayPlayer p)
      : app(a), rand(seed ? Pelmor::SeededRandom(static_cast<int>(*seed & 0x7FFFFFFF)) : Pelmor::SeededRandom()), player(p) {}

  /// The watcher looks at the herd every frame, as a person keeps an eye on the arena.
  void Watch() {
    const double now = engine::Time::Now();
    for (const auto& animal : PuzzleManager::Instance().ALiveAnimals()) {
      if (!animal || !animal->gameObject().ActiveInHierarchy()) continue;
      const engine::Transform* model = animal->Model();
      const bool grown = model && model->LocalScale().x > kBaseModelScale + 0.05f;
      if (animal->CurrentState() != AnimalType::Hunting && !grown) continue;
      const bool known = std::any_of(suspects.begin(), suspects.end(), [&](const Suspect& s) { return s.animal.Get() == animal.Get(); });
      if (!known) suspects.push_back({animal, now});
    }
  }

  void Frames(float seconds) { app.RunFor(seconds, kDt); }

  static bool Shown(const char* name) {
    const engine::GameObject* object = engine::GameObject::Find(name);
    return object && object->ActiveInHierarchy();
  }

  /// Taps the centre of a shown button of the screens, like a finger on the glass.
  bool PressButton(const char* name) {
    engine::GameObject* button = engine::GameObject::Find(name);
    if (!button || !button->ActiveInHierarchy()) return false;
    auto* rect = button->GetComponent<engine::UiRect>();
    if (!rect) return false;
    engine::Input::QueueTap(rect->ScreenRect().Center());
    app.Step(kDt);
    app.Step(kDt);
    return true;
  }

  /// The animal the player goes for now, or nullptr when it sees none worth a tap.
  AnimalBody* Pick() {
    std::vector<AnimalBody*> shown, running;
    for (const auto& animal : PuzzleManager::Instance().ALiveAnimals()) {
      if (!animal || !animal->gameObject().ActiveInHierarchy() || !Tappable(*animal)) continue;
      shown.push_back(animal.Get());
      if (animal->CurrentState() == AnimalType::Hunting) running.push_back(animal.Get());
    }
    if (shown.empty()) return nullptr;
    switch (player) {
      case AutoplayPlayer::Usual: {
        const std::vector<AnimalBody*>& pool = !running.empty() && rand.NextDouble() < kChaseNoticed ? running : shown;
        return pool[static_cast<size_t>(rand.Next(0, static_cast<int>(pool.size())))];
      }
      case AutoplayPlayer::Random: return shown[static_cast<size_t>(rand.Next(0, static_cast<int>(shown.size())))];
      case AutoplayPlayer::Spam: return NextInTurn();
      case AutoplayPlayer::Watcher: {
        // The longest known suspect that can be tapped, once the player has taken it in.
        const double now = engine::Time::Now();
        for (const Suspect& s : suspects)
          if (s.animal && now - s.since >= kReaction && std::find(shown.begin(), shown.end(), s.animal.Get()) != shown.end())
            return s.animal.Get();
        return nullptr;
      }
    }
    return nullptr;
  }

  /// The next animal of the herd list, from where the spam player stopped, that accepts a tap.
  AnimalBody* NextInTurn() {
    const auto& herd = PuzzleManager::Instance().ALiveAnimals();
    for (size_t i = 0; i < herd.size(); ++i) {
      const size_t at = (spamNext + i) % herd.size();
      const auto& animal = herd[at];
      if (!animal || !animal->gameObject().ActiveInHierarchy() || !Tappable(*animal)) continue;
      spamNext = at + 1;
      return animal.Get();
    }
    return nullptr;
  }

  /// Taps the picked animal at its screen point, like a finger on the glass; false when the
  /// player tapped nothing.
  bool TapSomeAnimal() {
    engine::Camera* camera = engine::Camera::Main();
    if (!camera) return false;
    AnimalBody* pick = Pick();
    if (!pick) return false;
    const glm::vec3 aim = pick->transform().Position() + glm::vec3(0.0f, 0.6f, 0.0f);
    const glm::vec3 screen = camera->WorldToScreenPoint(aim);
    if (screen.z <= 0) return false;
    engine::Input::QueueTap({screen.x, screen.y});
    return true;
  }

  bool PlayLevel(LevelReport& report) {
    Frames(kLookBeforePlay);
    if (!LevelControllerPuzzle::instance || !engine::Application::Current().FindFirst<PuzzleManager>()) {
      engine::Log::Error("autoplay: the scene has no puzzle level controller and game manager to play");
      return false;
    }
    const int level = LevelControllerPuzzle::instance->levelIndex;
    // After Next or Retry the level plays at once; the start screen shows on the first start.
    const engine::Ref<PuzzleManager> game(PuzzleManager::Instance());
    if (!game->GameType() && !PressButton("Play Button")) {
      engine::Log::Error("autoplay: the start screen has no shown \"Play Button\"");
      return false;
    }
    const auto count = game->Count();
    report.level = level;
    report.herd = count[0];
    report.killers = count[1];
    report.allowance = count[4];
    report.misses = game->CanWrongTap();
    const double start = engine::Time::Now();
    suspects.clear();
    spamNext = 0;
    float nextTap = static_cast<float>(kMinThink + (kMaxThink - kMinThink) * rand.NextDouble());
    float sinceTap = 0;
    while (!game->Result()) {
      if (engine::Time::Now() - start > kLevelTimeLimit) {
        engine::Log::Error("autoplay: level " + std::to_string(level) + " did not end within " +
                           std::to_string(static_cast<int>(kLevelTimeLimit)) + " s");
        return false;
      }
      sinceTap += kDt;
      if (player == AutoplayPlayer::Watcher) Watch();
      // The watcher waits with its tap until it has someone to tap; the spam player does not
      // think between taps.
      if (player == AutoplayPlayer::Spam) {
        TapSomeAnimal();
      } else if (sinceTap >= nextTap && (TapSomeAnimal() || player != AutoplayPlayer::Watcher)) {
        sinceTap = 0;
        nextTap = static_cast<float>(kMinThink + (kMaxThink - kMinThink) * rand.NextDouble());
      }
      // Frames of play (taps, kills, hunts, the level's end) are where HERD_ALLOC_SITES looks;
      // the scripted player's own choices are not the game's.
      app::RecordNewSites(true);
      app.Step(kDt);
      app::RecordNewSites(false);
    }
    report.won = *game->Result();
    report.seconds = engine::Time::Now() - start;
    Frames(kLookAtResult);
    // After a loss the card waits while the killers are shown.
    for (int i = 0; i < 600 && !Shown("Next Button"); ++i) app.Step(kDt);
    if (!PressButton("Next Button")) {
      engine::Log::Error("autoplay: the end screen has no shown \"Next Button\"");
      return false;
    }
    // The next level starts once the reloaded scene has run its first frame.
    for (int i = 0; i < 5; ++i) app.Step(kDt);
    return true;
  }
};

Autoplay::Autoplay(engine::Application& app, std::optional<uint32_t> seed, AutoplayPlayer player)
    : app_(app), seed_(seed), player_(player) {}

bool Autoplay::Run(int levels, std::ostream& out) {
  Impl impl(app_, seed_, player_);
  for (int i = 0; i < levels; ++i) {
    LevelReport report;
    if (!impl.PlayLevel(report)) return false;
    out << FormatReport(report) << '\n' << std::flush;
  }
  return true;
}

}  // namespace herd
