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
#include "runner/LaneObstacle.h"
#include "runner/LaneRunner.h"
#include "runner/ObstacleGenerator.h"
#include "runner/RunnerGame.h"
#include "runner/RunwayGenerator.h"

namespace herd {
namespace {

constexpr float kDt = 1.0f / 60.0f;
/// [Units: world units] How far ahead the player looks, and the margin it keeps.
constexpr float kLookAhead = 9.0f;
constexpr float kMargin = 0.35f;
/// [Units: px] Length of a swipe.
constexpr float kSwipe = 60.0f;

RunnerGame* Game() { return dynamic_cast<RunnerGame*>(MapManager::instance.Get()); }

/// Distance ahead along the path to the first obstacle in `lane`, or the look-ahead when clear.
float ClearAhead(const LaneRunner& runner, int lane) {
  if (!runner.obstacles) return kLookAhead;
  for (float ahead = 0; ahead < kLookAhead; ahead += 0.5f) {
    const float d = runner.Distance() + ahead;
    glm::vec3 at, direction;
    if (d > runner.PathLength() || !runner.PointOnRunway(d, float(lane) * runner.LaneWidth(), at, direction)) break;
    for (const auto& placed : runner.obstacles->Obstacles()) {
      const LaneObstacle* obstacle = placed.object ? placed.object->GetComponent<LaneObstacle>() : nullptr;
      if (obstacle && obstacle->Touches(at, runner.radius + kMargin)) return ahead;
    }
  }
  return kLookAhead;
}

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
      } else if (current->Running()) {
        const float here = ClearAhead(runner, runner.Lane());
        if (here < kLookAhead) {
          int best = runner.Lane();
          float bestClear = here;
          for (int step : {-1, 1}) {
            const int lane = runner.Lane() + step;
            if (lane < -1 || lane > 1) continue;
            const float clear = ClearAhead(runner, lane);
            if (clear > bestClear) {
              best = lane;
              bestClear = clear;
            }
          }
          if (best != runner.Lane()) {
            Swipe(best < runner.Lane() ? -kSwipe : kSwipe);
            swipeFrames = 4;
          }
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
    // The game reloads its scene for the next level.
    const double waitFrom = engine::Time::Now();
    while (Game() == current.Get() || !Game()) {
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
