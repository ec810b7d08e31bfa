/*
 * Bridges the manager's events to GameAnalyticsWrapper. The constructor registers three listeners,
 * which translate each event into a wrapper call and tell the manager when the wrapper turns it
 * down. Listening starts before Initialize, so events raised earlier still reach the wrapper.
 */
#include "analytics/GameAnalyticsProvider.h"

#include <algorithm>

#include "analytics/AnalyticsManager.h"
#include "analytics/CollectorEvent.h"
#include "analytics/GameAnalyticsWrapper.h"

GameAnalyticsProvider::GameAnalyticsProvider() {
  started_ = AnalyticsManager::OnGameStartedEvent.AddListener([](const std::string& level, const VoskSDK::Properties&) {
    if (!GameAnalyticsWrapper::TrackProgression("Start", level, std::nullopt)) AnalyticsManager::Refuse();
  });
  finished_ = AnalyticsManager::OnGameFinishedEvent.AddListener(
      [](bool complete, float score, const std::string& level, const VoskSDK::Properties&) {
        // Score yields nothing for NaN or an infinity, so such a game end is still reported,
        // without a score.
        if (!GameAnalyticsWrapper::TrackProgression(complete ? "Complete" : "Fail", level, CollectorEvent::Score(score)))
          AnalyticsManager::Refuse();
      });
  custom_ = AnalyticsManager::OnTrackCustomEvent.AddListener(
      [](const std::string& name, const VoskSDK::Properties&, const std::string&, const AnalyticsManager::ProviderList& to) {
        // Custom events are dropped silently unless the list names this provider; that does not
        // count as a refusal.
        if (std::find(to.begin(), to.end(), VoskSDK::AnalyticsProvider::GameAnalytics) == to.end()) return;
        if (!GameAnalyticsWrapper::TrackDesign(name)) AnalyticsManager::Refuse();
      });
}

GameAnalyticsProvider::~GameAnalyticsProvider() { Unsubscribe(); }

void GameAnalyticsProvider::Unsubscribe() {
  // Zero marks "not subscribed", which makes the destructor's call harmless after a failed
  // Initialize has already removed the listeners.
  if (!started_) return;
  AnalyticsManager::OnGameStartedEvent.RemoveListener(started_);
  AnalyticsManager::OnGameFinishedEvent.RemoveListener(finished_);
  AnalyticsManager::OnTrackCustomEvent.RemoveListener(custom_);
  started_ = finished_ = custom_ = 0;
}

bool GameAnalyticsProvider::Initialize(bool consent) {
  const bool ok = GameAnalyticsWrapper::Initialize(consent);
  if (!ok) Unsubscribe();
  return ok;
}
