#include "app/RunnerAutoplay.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/path/PathHolder.h"
#include "engine/ui/UiButton.h"
#include "runner/LaneObstacle.h"
#include "runner/LaneRunner.h"
#include "runner/ObstacleGenerator.h"
#include "runner/RunnerGame.h"
#include "runner/RunnerScreens.h"
#include "runner/RunwayGenerator.h"

namespace herd {
namespace {

constexpr float kDt = 1.0f / 60.0f;
/// [Units: world units] How far ahead the player looks, and the margin it keeps.
constexpr float kLookAhead = 9.0f;
constexpr float kMargin = 0.35f;
/// [Units: world units] Clear road the middle lane needs for the player to cross it.
constexpr float kPassThrough = 2.5f;
/// [Units: px] Length of a swipe.
constexpr float kSwipe = 60.0f;

// The cast gives null both when there is no map manager and when it is of another kind, so callers
// need a single test.
RunnerGame* Game() { return dynamic_cast<RunnerGame*>(MapManager::instance.Get()); }

/// Distance ahead along the path to the first obstacle in `lane`, or the look-ahead when clear.
float ClearAhead(const LaneRunner& runner, int lane) {
  for (float ahead = 0; ahead < kLookAhead; ahead += 0.5f) {
    const float d = runner.Distance() + ahead;
    if (d > runner.PathLength()) break;
    if (runner.Blocked(d, float(lane) * runner.LaneWidth(), runner.radius + kMargin)) return ahead;
  }
  return kLookAhead;
}

/// The lane to make for: the current one while it is clear, else the one clear the furthest
/// (the nearer on a tie), through the middle lane only while the middle lets the player pass.
int ChooseLane(const LaneRunner& runner) {
  const int here = runner.Lane();
  float clear[3];
  for (int lane = -1; lane <= 1; ++lane) clear[lane + 1] = ClearAhead(runner, lane);
  if (clear[here + 1] >= kLookAhead) return here;
  int best = here;
  for (int lane = -1; lane <= 1; ++lane) {
    if (lane == here) continue;
    const bool better = clear[lane + 1] > clear[best + 1] ||
                        (clear[lane + 1] == clear[best + 1] && std::abs(lane - here) < std::abs(best - here));
    if (!better) continue;
    // Two lanes over crosses the middle one on the way.
    if (std::abs(lane - here) == 2 && clear[1] < kPassThrough) continue;
    best = lane;
  }
  return best;
}

void Tap() {
  const glm::vec2 at{270, 400};
  engine::Input::QueuePointerDown(at);
  engine::Input::QueueFrameBreak();
  engine::Input::QueuePointerUp(at);
  engine::Input::QueueFrameBreak();
}

/// The end card's button once it shows (Retry or Next), or nullptr.
engine::UiButton* EndButton() {
  const RunnerScreens* screens = engine::Application::Current().FindFirst<RunnerScreens>();
  engine::GameObject* button = screens ? screens->endButton.Get() : nullptr;
  return button && button->ActiveInHierarchy() ? button->GetComponent<engine::UiButton>() : nullptr;
}

// The sign of dx gives the direction, negative for left. The breaks keep press, drag and lift in
// separate frames.
void Swipe(float dx) {
  const glm::vec2 from{270, 400};
  engine::Input::QueuePointerDown(from);
  engine::Input::QueueFrameBreak();
  engine::Input::QueuePointerMove(from + glm::vec2(dx, 0));
  engine::Input::QueueFrameBreak();
  engine::Input::QueuePointerUp(from + glm::vec2(dx, 0));
  engine::Input::QueueFrameBreak();
}

}  // namespace

bool RunnerAutoplay::Plays(engine::Application&) {
  RunnerGame* game = Game();
  return game && game->runner;
}

bool RunnerAutoplay::Run(int levels, std::ostream& out) {
  for (int played = 0; played < levels; ++played) {
    RunnerGame* game = Game();
    if (!game || !game->runner) {
      engine::Log::Error("autoplay: the scene has no runner game with a player");
      return false;
    }
    engine::Ref<RunnerGame> current(*game);
    const double started = engine::Time::Now();
    int swipeFrames = 0;
    while (current && current->runner->Result() == RunResult::Running) {
      if (engine::Time::Now() - started > kLevelTimeLimit) {
        engine::Log::Error("autoplay: runner level " + std::to_string(current->PlayedLevel()) + " did not end in " +
                           std::to_string(int(kLevelTimeLimit)) + " s");
        return false;
      }
      LaneRunner& runner = *current->runner;
      if (swipeFrames > 0) {
        --swipeFrames;
      } else if (current->Phase() == RunnerPhase::Ready) {
        Tap();
        swipeFrames = 3;
      } else if (current->Running()) {
        const int lane = ChooseLane(runner);
        if (lane != runner.Lane()) {
          Swipe(lane < runner.Lane() ? -kSwipe : kSwipe);
          swipeFrames = 4;
        }
      }
      app_.Step(kDt);
    }
    if (!current) {
      engine::Log::Error("autoplay: the runner scene went away before its level ended");
      return false;
    }
    const RunwayGenerator* runway = current->CurrentMap();
    // A level without a runway ends at once as "finished": that is no level played.
    if (!runway || runway->Points.empty()) {
      engine::Log::Error("autoplay: runner level " + std::to_string(current->PlayedLevel()) +
                         " laid no runway to play (an empty level list?)");
      return false;
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", double(current->RunSeconds()));
    const auto* obstacles = current->runner->obstacles.Get();
    out << "level=" << current->PlayedLevel() << " segments=" << runway->Points.size()
        << " obstacles=" << (obstacles ? obstacles->Obstacles().size() : 0)
        << " result=" << (current->LastResult() == RunResult::Finished ? "finished" : "crashed")
        << " seconds=" << seconds << "\n";
    out.flush();
    if (played + 1 == levels) break;
    // The player presses the end card's button; a game without one reloads its scene itself.
    const double waitFrom = engine::Time::Now();
    while (Game() == current.Get() || !Game()) {
      if (engine::UiButton* button = EndButton()) button->Click();
      if (engine::Time::Now() - waitFrom > 10) {
        engine::Log::Error("autoplay: the runner scene did not start its next level");
        return false;
      }
      app_.Step(kDt);
    }
  }
  return true;
}

}  // namespace herd
