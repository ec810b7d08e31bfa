/*
 * Plays timed player actions from a text file against the running application. The text is first
 * parsed whole into steps, so a mistake on the last line is reported before the first action runs.
 * The steps are then carried out in order: each queues input or asks for a picture, and runs
 * frames of a fixed length so that the game takes the input before the next step. Both halves
 * report failures with the file and line that a step carries. Running relies on checks made while
 * parsing, such as known key names and bounded amounts.
 */
#include "app/Script.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "animals/AnimalBody.h"
#include "engine/Application.h"
#include "engine/camera/Camera.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/NumberText.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/ui/UiRect.h"
#include "puzzle/PuzzleManager.h"

namespace herd {
namespace {

// Compared with differences of engine::Time::Now(), so it spaces the taps by the game's clock and
// not by frames.
constexpr float kTapInterval = 0.25f;

// Stripping "\r" lets scripts with Windows line ends parse. Blank input returns early, since
// substr() would throw on a start of npos.
std::string Trim(const std::string& s) {
  const size_t begin = s.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return "";
  const size_t end = s.find_last_not_of(" \t\r");
  return s.substr(begin, end - begin + 1);
}

// Infinity and NaN are refused here because range checks alone would miss NaN: each comparison
// with it is false, so `amount < 0` would let it through.
bool ParseFloat(const std::string& text, float& out) { return engine::ParseFloatText(text, out) && std::isfinite(out); }

// Names match by exact case. The parser and the runner share this table, so a key accepted in a
// script is found again when its step runs.
std::optional<engine::Key> KeyNamed(const std::string& name) {
  static const std::pair<const char*, engine::Key> keys[] = {
      {"F1", engine::Key::F1},       {"Escape", engine::Key::Escape}, {"Space", engine::Key::Space},
      {"Enter", engine::Key::Enter}, {"Left", engine::Key::Left},     {"Right", engine::Key::Right},
      {"Up", engine::Key::Up},       {"Down", engine::Key::Down},     {"R", engine::Key::R},
      {"P", engine::Key::P}};
  for (const auto& [n, key] : keys)
    if (name == n) return key;
  return std::nullopt;
}

bool Tappable(const AnimalBody& animal) {
  if (!animal.gameObject().ActiveInHierarchy()) return false;
  switch (animal.CurrentState()) {
    case AnimalType::Daze:
    case AnimalType::Walking:
    case AnimalType::Eating:
    case AnimalType::Hunting: return true;
    default: return false;
  }
}

/// Taps the tappable animals in turn, round the herd list, until the level has a result.
engine::Result<void> TapAnimals(engine::Application& app, float limit) {
  PuzzleManager* game = app.FindFirst<PuzzleManager>();
  if (!game) return engine::Failure{"no puzzle game in the scene"};
  const double start = engine::Time::Now();
  // Index in the herd list where the next search starts, so that taps go round instead of hitting
  // the first animal again and again.
  size_t next = 0;
  // One interval in the past, so the first tap need not wait even when the clock stands at 0.
  double lastTap = -kTapInterval;
  while (!game->Result()) {
    if (engine::Time::Now() - start > limit)
      return engine::Failure{"the level had no result after " + std::to_string(static_cast<int>(limit)) +
                             " s of tapping"};
    const engine::Camera* camera = engine::Camera::Main();
    auto& herd = game->ALiveAnimals();
    if (camera && !herd.empty() && engine::Time::Now() - lastTap >= kTapInterval) {
      for (size_t tried = 0; tried < herd.size(); ++tried) {
        // The modulo uses the current size, so `next` stays usable when the list shrinks between
        // frames. With 5 animals and `next` at 3 the order is 3, 4, 0, 1, 2; tapping number 4 sets
        // `next` to (3 + 1 + 1) % 5 = 0.
        const engine::Ref<AnimalBody>& animal = herd[(next + tried) % herd.size()];
        if (!animal || !Tappable(*animal)) continue;
        // Aimed at the body, above the feet.
        const glm::vec3 screen = camera->WorldToScreenPoint(animal->transform().Position() + glm::vec3(0, 0.5f, 0));
        // A point that is not in front of the camera has no usable screen position, so the search
        // moves on to the next animal.
        if (screen.z <= 0) continue;
        engine::Input::QueueTap({screen.x, screen.y});
        next = (next + tried + 1) % herd.size();
        lastTap = engine::Time::Now();
        break;
      }
    }
    app.Step(kScriptFrame);
    // Looked up again after each frame, because the step may have unloaded the scene and left the
    // old pointer dangling.
    game = app.FindFirst<PuzzleManager>();
    if (!game) return engine::Failure{"the puzzle game left the scene"};
  }
  return {};
}

}  // namespace

engine::Result<std::vector<ScriptStep>> ParseScript(const std::string& text, const std::string& fileName) {
  std::vector<ScriptStep> steps;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    // Counted before blank lines and comments are skipped, so messages give the line number an
    // editor shows.
    ++number;
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    const std::string where = fileName + ":" + std::to_string(number);
    const size_t space = line.find_first_of(" \t");
    const std::string command = line.substr(0, space);
    // The first word is the command and the remainder stays in one piece: "press Play Button"
    // gives "press" and "Play Button", so names and file paths may contain spaces.
    const std::string rest = space == std::string::npos ? "" : Trim(line.substr(space));
    auto fail = [&](const std::string& expected, bool quote = true) {
      return engine::Failure{"herd: " + where + ": " + expected + (quote ? ", got '" + line + "'" : "")};
    };
    ScriptStep step;
    step.where = where;
    if (command == "wait" || command == "tap-animals" || command == "frames") {
      step.kind = command == "wait" ? ScriptStep::Kind::Wait
                  : command == "frames" ? ScriptStep::Kind::Frames
                                        : ScriptStep::Kind::TapAnimals;
      // The amount is seconds for wait and tap-animals but a count for frames, where 2.5 is
      // refused.
      if (!ParseFloat(rest, step.amount) || step.amount < 0 ||
          (command == "frames" && step.amount != std::floor(step.amount)))
        return fail("'" + command + "' expects " + (command == "frames" ? "a whole number" : "seconds") +
                    " of at least 0");
      // Counted in frames as an int later: a longer step would overflow it.
      const float most = command == "frames" ? std::round(kMaxScriptSeconds / kScriptFrame) : kMaxScriptSeconds;
      // The frame limit is rounded because the message cuts it to an int: a quotient of 99.99
      // would otherwise be shown as 99.
      if (step.amount > most)
        return fail("'" + command + "' expects at most " + std::to_string(static_cast<int>(most)) +
                    (command == "frames" ? " frames" : " seconds"));
    } else if (command == "tap" || command == "drag") {
      const bool drag = command == "drag";
      step.kind = drag ? ScriptStep::Kind::Drag : ScriptStep::Kind::Tap;
      std::istringstream words(rest);
      std::string x, y, x2, y2, extra;
      words >> x >> y;
      if (drag) words >> x2 >> y2;
      // Catches a surplus word: "tap 0.5 0.5 0.1" leaves "0.1" here and is refused, while for a
      // drag the second point has already been read.
      words >> extra;
      auto fraction = [](const std::string& text, float& out) { return ParseFloat(text, out) && out >= 0 && out <= 1; };
      if (!fraction(x, step.x) || !fraction(y, step.y) || !extra.empty() ||
          (drag && (!fraction(x2, step.x2) || !fraction(y2, step.y2))))
        return fail(drag ? "'drag' expects four fractions of the window between 0 and 1"
                         : "'tap' expects two fractions of the window between 0 and 1");
    } else if (command == "press" || command == "shot" || command == "key") {
      step.kind = command == "press" ? ScriptStep::Kind::Press
                  : command == "shot"  ? ScriptStep::Kind::Shot
                                       : ScriptStep::Kind::Key;
      step.text = rest;
      if (step.text.empty()) return fail("'" + command + "' expects " + (command == "shot" ? "a file" : "a name"));
      // RunScript dereferences the lookup without testing it, so an unknown key has to be stopped
      // here.
      if (command == "key" && !KeyNamed(step.text)) return fail("'key' expects F1, Escape, Space, Enter, arrows, R or P");
    } else {
      return fail("unknown command '" + command + "' (wait, frames, tap, drag, press, tap-animals, shot, key)", false);
    }
    steps.push_back(std::move(step));
  }
  return steps;
}

engine::Result<std::vector<ScriptStep>> LoadScript(const std::string& path) {
  std::ifstream file(path);
  if (!file) return engine::Failure{"herd: cannot read the script '" + path + "'"};
  std::stringstream text;
  text << file.rdbuf();
  return ParseScript(text.str(), path);
}

// Stops at the first step that fails. A quit request seen between steps ends the script as a
// success, leaving the remaining steps undone.
engine::Result<void> RunScript(engine::Application& app, const std::vector<ScriptStep>& steps,
                               const std::function<engine::Image()>& capture) {
  for (const ScriptStep& step : steps) {
    if (app.QuitRequested()) return {};
    auto fail = [&](const std::string& why) { return engine::Failure{"herd: " + step.where + ": " + why}; };
    switch (step.kind) {
      case ScriptStep::Kind::Wait: app.RunFor(step.amount, kScriptFrame); break;
      // The cast loses nothing for parsed steps, which hold whole numbers within the parser's
      // limit.
      case ScriptStep::Kind::Frames: app.RunFrames(static_cast<int>(step.amount), kScriptFrame); break;
      case ScriptStep::Kind::Tap: {
        const glm::ivec2 size = app.ScreenSize();
        // The script's y runs opposite to the input's: in a 540 by 960 window "tap 0.5 0.25" lands
        // at (270, 720).
        engine::Input::QueueTap({step.x * size.x, (1 - step.y) * size.y});
        app.RunFrames(2, kScriptFrame);
        break;
      }
      case ScriptStep::Kind::Drag: {
        const glm::vec2 size = app.ScreenSize();
        const glm::vec2 from{step.x * size.x, (1 - step.y) * size.y}, to{step.x2 * size.x, (1 - step.y2) * size.y};
        engine::Input::QueuePointerDown(from);
        // Two moves, to the midpoint and to the end, give the game a gradual motion. Press, two
        // moves and release are parted by three frame breaks, which makes the four frames run
        // below; changing the number of moves means changing that count too.
        for (float t : {0.5f, 1.0f}) {
          engine::Input::QueueFrameBreak();
          engine::Input::QueuePointerMove(glm::mix(from, to, t));
        }
        engine::Input::QueueFrameBreak();
        engine::Input::QueuePointerUp(to);
        app.RunFrames(4, kScriptFrame);
        break;
      }
      case ScriptStep::Kind::Key:
        engine::Input::QueueKey(*KeyNamed(step.text), true);
        // Parts press and release into separate frames, so the key is seen held for one; hence the
        // two frames run below.
        engine::Input::QueueFrameBreak();
        engine::Input::QueueKey(*KeyNamed(step.text), false);
        app.RunFrames(2, kScriptFrame);
        break;
      case ScriptStep::Kind::Shot: {
        // An unset `capture` yields an empty image, so the step fails with a message instead of
        // calling an empty function.
        const engine::Image frame = capture ? capture() : engine::Image{};
        if (frame.Empty()) return fail("no frame has been drawn to write to '" + step.text + "'");
        if (auto saved = engine::Image::SavePng(frame, step.text); !saved) return fail(saved.Error());
        break;
      }
      case ScriptStep::Kind::Press: {
        engine::GameObject* go = engine::GameObject::Find(step.text);
        engine::UiRect* rect = go && go->ActiveInHierarchy() ? go->GetComponent<engine::UiRect>() : nullptr;
        if (!rect) return fail("no shown interface element '" + step.text + "'");
        // Presses through the pointer at the element's center, the way a player would, instead of
        // calling the button directly.
        engine::Input::QueueTap(rect->ScreenRect().Center());
        app.RunFrames(2, kScriptFrame);
        break;
      }
      case ScriptStep::Kind::TapAnimals: {
        // Here the step's amount is the time limit: the step ends as soon as the level has a
        // result and fails if none comes in time.
        if (auto tapped = TapAnimals(app, step.amount); !tapped) return fail(tapped.Error());
        break;
      }
    }
  }
  return {};
}

}  // namespace herd
