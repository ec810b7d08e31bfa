#pragma once
#include <ostream>

namespace engine {
class Application;
}

namespace herd {

/// A scripted runner player: it taps to start the run, watches the three lanes ahead of the
/// player and, when the lane it runs in is blocked, swipes left or right through the pointer as a
/// person would (press, drag, lift, over three frames) towards the lane with the most free road;
/// at the end it presses the end card's Retry or Next. One report line per level:
/// "level=<i> segments=<n> obstacles=<k> result=<finished|crashed> seconds=<t.tt>".
/// Frames are stepped with a fixed 1/60 s, so a run repeats itself exactly.
class RunnerAutoplay {
 public:
  explicit RunnerAutoplay(engine::Application& app) : app_(app) {}

  /// Plays `levels` levels of the loaded runner scene. Returns false (with one error line) when
  /// the scene is not a runner scene or a level does not end within the time limit.
  bool Run(int levels, std::ostream& out);

  /// Whether the loaded scene is a runner scene this player can play.
  static bool Plays(engine::Application& app);

  /// [Units: s] Simulated time after which a level that has not ended counts as stuck.
  static constexpr float kLevelTimeLimit = 300.0f;

 private:
  engine::Application& app_;
};

}  // namespace herd
