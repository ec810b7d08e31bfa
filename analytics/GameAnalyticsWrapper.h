#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "analytics/CollectorClient.h"

struct VoskSettings;
class AnalyticsDatabase;

/// The game's side of the outside analytics service: keys, consent and the collector client
/// with its durable queue. Main thread only, except where noted.
///
/// - Before `Initialize(true)` events are stored in the queue (and survive the run); once
///   initialised they are handed to the sender thread at once.
/// - `Initialize(false)` withdraws consent: the queue is cleared (stored rows included), the
///   sender stops, and tracking does nothing from then on.
class GameAnalyticsWrapper {
 public:
  /// Options for the client made on first use (tests, tools); must be set before that.
  static void Options(CollectorOptions options);

  /// Keys from the settings asset, overridden by $HERD_GA_GAME_KEY and $HERD_GA_SECRET_KEY, in
  /// lower case; a malformed key is one error line naming its setting (never its value), and
  /// events are then stored and not sent. $HERD_GA_ENDPOINT replaces the collector's address.
  /// `settings` may be null.
  static void Settings(const VoskSettings* settings);

  /// With consent: starts the sender (queued events go in queue order) and reports success,
  /// also with malformed keys (events are stored, not sent). Without consent:
  /// disables tracking, clears the queue and reports whether it was initialised before.
  static bool Initialize(bool consent);
  static bool IsInitialized() { return initialised_; }
  static bool IsDisabled() { return disabled_; }

  /// False when disabled or refused (an invalid name); the event is stored otherwise.
  static bool TrackProgression(std::string_view status, std::string_view level, std::optional<int> score);
  static bool TrackDesign(std::string_view eventId);

  /// Pause and resume of the game (sessions).
  static void Pause(bool paused);
  /// One turn of the sender, for a build without threads (`CollectorOptions::senderThread`
  /// false): called by the frame loop once per frame; never waits.
  static void Pump();

  /// Ends the session and stops the sender after a last delivery of at most `grace`; what is not
  /// delivered stays stored for the next run. The next use starts afresh.
  static void Shutdown(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

  static CollectorStats Stats();
  /// The client, made on first use (its database beside the preferences, or in memory while the
  /// preferences are).
  static CollectorClient& Client();
  static AnalyticsDatabase& Database();

 private:
  static bool initialised_;
  static bool disabled_;
};
