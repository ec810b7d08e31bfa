/*
 * Passes game and application events on to listeners through static events, updating the stored
 * counts and scores first. The Track methods for games and custom events first make sure the
 * provider list exists. Their result is true only if someone listened and nobody refused.
 * Listeners return nothing, so a refusal travels through a shared counter that is compared before
 * and after the raise.
 */
#include "analytics/AnalyticsManager.h"

#include "analytics/AnalyticsStorageHelper.h"
#include "analytics/GameAnalyticsProvider.h"

bool AnalyticsManager::HasGameStarted = false;
engine::Event<int, bool> AnalyticsManager::OnGamePlayed;
engine::Event<const std::string&, const AnalyticsManager::Properties&> AnalyticsManager::OnGameStartedEvent;
engine::Event<bool, float, const std::string&, const AnalyticsManager::Properties&> AnalyticsManager::OnGameFinishedEvent;
engine::Event<> AnalyticsManager::OnApplicationFirstLaunchEvent;
engine::Event<> AnalyticsManager::OnApplicationLaunchEvent;
engine::Event<> AnalyticsManager::OnApplicationResumeEvent;
engine::Event<const std::string&, const AnalyticsManager::Properties&, const std::string&, const AnalyticsManager::ProviderList&>
    AnalyticsManager::OnTrackCustomEvent;
AnalyticsManager::ProviderList AnalyticsManager::DefaultAnalyticsProvider{VoskSDK::AnalyticsProvider::GameAnalytics};
int AnalyticsManager::refusals_ = 0;

namespace {
// Null until AnalyticsProviders is first called, and again after Reset.
std::vector<std::unique_ptr<IAnalyticsProvider>>* providers = nullptr;
}

std::vector<std::unique_ptr<IAnalyticsProvider>>& AnalyticsManager::AnalyticsProviders() {
  if (!providers) {
    providers = new std::vector<std::unique_ptr<IAnalyticsProvider>>();
    providers->push_back(std::make_unique<GameAnalyticsProvider>());
  }
  return *providers;
}

bool AnalyticsManager::Initialize(const VoskSettings& settings, bool consent) {
  bool ok = true;
  // The call stands before `&& ok`, so a failed provider does not keep the later ones from being
  // initialized.
  for (auto& provider : AnalyticsProviders()) ok = provider->Initialize(consent) && ok;
  (void)settings;  // providers read their own keys through GameAnalyticsWrapper
  return ok;
}

// Meant to be called by a listener while an event is being raised. If the counter goes from 4 to 5
// during the raise, the Track method returns false.
void AnalyticsManager::Refuse() { ++refusals_; }

bool AnalyticsManager::TrackGameStarted(const std::optional<std::string>& level, const Properties& properties,
                                        Counting counting) {
  AnalyticsProviders();
  HasGameStarted = true;
  // Counted before the raise, so listeners that read the game count find this game included. It
  // also counts when nobody listens.
  if (counting == Counting::Counted) AnalyticsStorageHelper::IncrementGameCount();
  if (OnGameStartedEvent.ListenerCount() == 0) return false;
  const int before = refusals_;
  OnGameStartedEvent.Raise(level && !level->empty() ? *level : std::string(NO_GAME_LEVEL), properties);
  return refusals_ == before;
}

bool AnalyticsManager::TrackGameFinished(bool levelComplete, float score, const std::optional<std::string>& level,
                                         const Properties& properties, Counting counting) {
  AnalyticsProviders();
  HasGameStarted = false;
  if (counting == Counting::Counted) {
    AnalyticsStorageHelper::SetLevel(level);
    if (levelComplete) AnalyticsStorageHelper::IncrementSuccessfulGameCount();
    // The best score is kept whether or not anyone listens to OnGamePlayed.
    const bool best = AnalyticsStorageHelper::TrySetHighScore(score);
    // The game count was raised at the start of the game, not here, so this passes on the stored
    // number unchanged.
    if (OnGamePlayed.ListenerCount() > 0) OnGamePlayed.Raise(AnalyticsStorageHelper::GetGameCount(), best);
  }
  if (OnGameFinishedEvent.ListenerCount() == 0) return false;
  const int before = refusals_;
  OnGameFinishedEvent.Raise(levelComplete, score, level && !level->empty() ? *level : std::string(NO_GAME_LEVEL),
                            properties);
  return refusals_ == before;
}

bool AnalyticsManager::TrackCustomEvent(const std::string& eventName, const Properties& properties, const std::string& type,
                                        const ProviderList& analyticsProviders) {
  AnalyticsProviders();
  if (OnTrackCustomEvent.ListenerCount() == 0) return false;
  const int before = refusals_;
  // An empty provider list means the default one.
  OnTrackCustomEvent.Raise(eventName, properties, type,
                           analyticsProviders.empty() ? DefaultAnalyticsProvider : analyticsProviders);
  return refusals_ == before;
}

void AnalyticsManager::TrackApplicationLaunch() {
  // The increment comes first, so the very first launch reads 1. That launch raises both events,
  // the first-launch one ahead of the general one.
  AnalyticsStorageHelper::IncrementAppLaunchCount();
  if (AnalyticsStorageHelper::GetAppLaunchCount() == 1) OnApplicationFirstLaunchEvent.Raise();
  OnApplicationLaunchEvent.Raise();
}

void AnalyticsManager::OnApplicationResume() { OnApplicationResumeEvent.Raise(); }

// Listeners are removed before the providers are deleted, so no event keeps a callback into a
// destroyed provider. `refusals_` can stay as it is because only its change during a raise
// matters.
void AnalyticsManager::Reset() {
  HasGameStarted = false;
  OnGamePlayed.RemoveAllListeners();
  OnGameStartedEvent.RemoveAllListeners();
  OnGameFinishedEvent.RemoveAllListeners();
  OnApplicationFirstLaunchEvent.RemoveAllListeners();
  OnApplicationLaunchEvent.RemoveAllListeners();
  OnApplicationResumeEvent.RemoveAllListeners();
  OnTrackCustomEvent.RemoveAllListeners();
  DefaultAnalyticsProvider = {VoskSDK::AnalyticsProvider::GameAnalytics};
  delete providers;
  providers = nullptr;
}
