#pragma once
#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analytics/IAnalyticsProvider.h"
#include "analytics/VoskSDK.h"
#include "engine/Event.h"

struct VoskSettings;

/// The analytics hub: counts games in the preferences store (`AnalyticsStorageHelper`) and
/// raises the events the providers listen to. Its events and providers live for the whole
/// program. Main thread only.
class AnalyticsManager {
 public:
  using Properties = VoskSDK::Properties;
  using ProviderList = std::vector<VoskSDK::AnalyticsProvider>;

  static constexpr const char* NO_GAME_LEVEL = "game";

  /// True from a game start to the next game end.
  static bool HasGameStarted;

  /// (game count, whether the score became the best score); raised on every game end that has
  /// listeners.
  static engine::Event<int, bool> OnGamePlayed;
  static engine::Event<const std::string&, const Properties&> OnGameStartedEvent;
  static engine::Event<bool, float, const std::string&, const Properties&> OnGameFinishedEvent;
  static engine::Event<> OnApplicationFirstLaunchEvent;
  static engine::Event<> OnApplicationLaunchEvent;
  static engine::Event<> OnApplicationResumeEvent;
  static engine::Event<const std::string&, const Properties&, const std::string&, const ProviderList&> OnTrackCustomEvent;

  /// The target of custom events that name no provider: [GameAnalytics].
  static ProviderList DefaultAnalyticsProvider;
  /// [one GameAnalyticsProvider], made on first use.
  static std::vector<std::unique_ptr<IAnalyticsProvider>>& AnalyticsProviders();

  /// Initialises every provider in list order; false when any reported failure.
  static bool Initialize(const VoskSettings& settings, bool consent);

  /// Whether counting touches the player's counters (the diagnostics screen's buttons do not).
  enum class Counting { Counted, Uncounted };

  /// The Track operations report whether the event was taken: someone listened and no provider
  /// refused it (through `Refuse`, while the event is raised).
  static bool TrackGameStarted(const std::optional<std::string>& level, const Properties& properties = {},
                               Counting counting = Counting::Counted);
  static bool TrackGameFinished(bool levelComplete, float score, const std::optional<std::string>& level,
                                const Properties& properties = {}, Counting counting = Counting::Counted);
  static bool TrackCustomEvent(const std::string& eventName, const Properties& properties, const std::string& type,
                               const ProviderList& analyticsProviders);
  static void TrackApplicationLaunch();
  static void OnApplicationResume();

  /// Called by a provider, while an event is raised, to say it did not take it.
  static void Refuse();

  /// Drops every listener and provider and clears the flags (program end, tests).
  static void Reset();

 private:
  static int refusals_;
};
