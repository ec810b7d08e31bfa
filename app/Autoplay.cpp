#include "app/Autoplay.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "animals/AnimalBody.h"
#include "engine/Application.h"
#include "engine/Camera.h"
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
         " allowance=" + std::to_string(r.allowance) + " result=" + (r.won ? "won" : "lost") + " seconds=" + seconds;
}

namespace {

constexpr float kDt = 1.0f / 60.0f;

/// A person's habits, in simulated seconds.
constexpr float kLookBeforePlay = 0.5f;    // reading the start screen
constexpr float kLookAtResult = 1.5f;      // reading the end screen
constexpr float kMinThink = 1.0f;          // between two taps          // between two taps          // between two taps          // between two taps          // between two taps
constexpr float kMaxThink = 2.6f;
constexpr float kChaseNoticed = 0.3f;     // chance to go for an animal seen running after another     // chance to go for an animal seen running after another     // chance to go for an animal seen running after another     // chance to go for an animal seen running after another     // chance to go for an animal seen running after another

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

struct Autoplay::Impl {
  engine::Application& app;
  Pelmor::SeededRandom rand;

  Impl(engine::Application& a, std::optional<uint32_t> seed)
      : app(a), rand(seed ? Pelmor::SeededRandom(static_cast<int>(*seed & 0x7FFFFFFF)) : Pelmor::SeededRandom()) {}

  void Frames(float seconds) { app.RunFor(seconds, kDt); }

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

  /// Taps one animal: most often one seen chasing another, otherwise any that may be tapped.
  void TapSomeAnimal() {
    engine::Camera* camera = engine::Camera::Main();
    if (!camera) return;
    std::vector<AnimalBody*> shown, running;
    for (const auto& animal : PuzzleManager::Instance().ALiveAnimals()) {
      if (!animal || !animal->gameObject().ActiveInHierarchy() || !Tappable(*animal)) continue;
      shown.push_back(animal.Get());
      if (animal->CurrentState() == AnimalType::Hunting) running.push_back(animal.Get());
    }
    if (shown.empty()) return;
    const std::vector<AnimalBody*>& pool = !running.empty() && rand.NextDouble() < kChaseNoticed ? running : shown;
    AnimalBody* pick = pool[static_cast<size_t>(rand.Next(0, static_cast<int>(pool.size())))];
    const glm::vec3 aim = pick->transform().Position() + glm::vec3(0.0f, 0.6f, 0.0f);
    const glm::vec3 screen = camera->WorldToScreenPoint(aim);
    if (screen.z <= 0) return;
    engine::Input::QueueTap({screen.x, screen.y});
  }

  bool PlayLevel(LevelReport& report) {
    Frames(kLookBeforePlay);
    if (!LevelControllerPuzzle::instance || !engine::Application::Current().FindFirst<PuzzleManager>()) {
      engine::Log::Error("autoplay: the scene has no puzzle level controller and game manager to play");
      return false;
    }
    const int level = LevelControllerPuzzle::instance->levelIndex;
    if (!PressButton("Play Button")) {
      engine::Log::Error("autoplay: the start screen has no shown \"Play Button\"");
      return false;
    }
    const engine::Ref<PuzzleManager> game(PuzzleManager::Instance());
    const auto count = game->Count();
    report.level = level;
    report.herd = count[0];
    report.killers = count[1];
    report.allowance = count[4];
    const double start = engine::Time::Now();
    float nextTap = static_cast<float>(kMinThink + (kMaxThink - kMinThink) * rand.NextDouble());
    float sinceTap = 0;
    while (!game->Result()) {
      if (engine::Time::Now() - start > kLevelTimeLimit) {
        engine::Log::Error("autoplay: level " + std::to_string(level) + " did not end within " +
                           std::to_string(static_cast<int>(kLevelTimeLimit)) + " s");
        return false;
      }
      sinceTap += kDt;
      if (sinceTap >= nextTap) {
        TapSomeAnimal();
        sinceTap = 0;
        nextTap = static_cast<float>(kMinThink + (kMaxThink - kMinThink) * rand.NextDouble());
      }
      app.Step(kDt);
    }
    report.won = *game->Result();
    report.seconds = engine::Time::Now() - start;
    Frames(kLookAtResult);
    if (!PressButton("Next Button")) {
      engine::Log::Error("autoplay: the end screen has no shown \"Next Button\"");
      return false;
    }
    // The next level starts once the reloaded scene has run its first frame.
    for (int i = 0; i < 5; ++i) app.Step(kDt);
    return true;
  }
};

Autoplay::Autoplay(engine::Application& app, std::optional<uint32_t> seed) : app_(app), seed_(seed) {}

bool Autoplay::Run(int levels, std::ostream& out) {
  Impl impl(app_, seed_);
  for (int i = 0; i < levels; ++i) {
    LevelReport report;
    if (!impl.PlayLevel(report)) return false;
    out << FormatReport(report) << '\n' << std::flush;
  }
  return true;
}

}  // namespace herd
