#pragma once
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace engine {
class Application;
}

namespace herd {

/// One played level as the autoplay report prints it.
struct LevelReport {
  int level = 0;
  int herd = 0;
  int killers = 0;
  int allowance = 0;
  /// The wrong tap that loses the level; 0 when wrong taps do not count.
  int misses = 0;
  bool won = false;
  /// [Units: s] Simulated time from the start of play to the end of the level.
  double seconds = 0;
};

/// "level=<index> herd=<c> killers=<k> allowance=<a> misses=<m> result=<won|lost> seconds=<s.s>"
std::string FormatReport(const LevelReport& report);

/// How a scripted player picks the animal it taps.
enum class AutoplayPlayer {
  /// Goes for an animal seen hunting three times in ten, otherwise any animal.
  Usual,
  /// Taps only animals it has seen chasing another or grown by a meal, half a second after it
  /// noticed them; with no such animal it waits.
  Watcher,
  /// Taps any animal it can, at random.
  Random,
  /// Taps every animal in turn, herd order, one tap a frame whenever one accepts a tap: as fast
  /// as the rules allow, without looking.
  Spam,
};
/// "usual", "watcher", "random", "spam"; nullopt for another name.
std::optional<AutoplayPlayer> AutoplayPlayerNamed(std::string_view name);

/// A scripted player: it starts play from the start screen, taps animals through the same path
/// as a person (a tap at the animal's screen point, picked by the physics ray from the main
/// camera), and goes on to the next level from the end screen. Frames are stepped with a fixed
/// 1/60 s, so a seeded run repeats itself exactly.
class Autoplay {
 public:
  /// `seed` seeds the player's own choices; the platform random source is seeded by the caller.
  Autoplay(engine::Application& app, std::optional<uint32_t> seed, AutoplayPlayer player = AutoplayPlayer::Usual);

  /// Plays `levels` levels from the loaded scene and writes one report line per level to `out`.
  /// Returns false (with one error line) when a level does not end within the time limit or the
  /// scene lacks what the player needs.
  bool Run(int levels, std::ostream& out);

  /// [Units: s] Simulated time after which a level that has not ended counts as stuck.
  static constexpr float kLevelTimeLimit = 600.0f;

 private:
  struct Impl;
  engine::Application& app_;
  std::optional<uint32_t> seed_;
  AutoplayPlayer player_;
};

}  // namespace herd
