/*
 * Forwards the game's calls to AnalyticsManager and hands back its result unchanged. It holds no
 * logic beyond filling in defaults: the shorter overloads supply the missing arguments and end in
 * the same manager call as the full ones.
 */
#include "analytics/VoskSDK.h"

#include "analytics/AnalyticsManager.h"

std::string VoskSDK::token;

bool VoskSDK::OnGameStarted(const std::optional<std::string>& levelNumber) {
  return AnalyticsManager::TrackGameStarted(levelNumber, {});
}

bool VoskSDK::OnGameStarted(const std::optional<std::string>& levelNumber, const Properties& properties) {
  return AnalyticsManager::TrackGameStarted(levelNumber, properties);
}

// A score alone counts as a completed level, with no properties and no level number.
bool VoskSDK::OnGameFinished(float score) { return OnGameFinished(true, score, {}); }

bool VoskSDK::OnGameFinished(bool levelComplete, float score, const Properties& properties) {
  // nullopt tells the manager that no level was given, which differs from an empty string.
  return OnGameFinished(levelComplete, score, std::nullopt, properties);
}

bool VoskSDK::OnGameFinished(bool levelComplete, float score, const std::optional<std::string>& levelNumber,
                             const Properties& properties) {
  return AnalyticsManager::TrackGameFinished(levelComplete, score, levelNumber, properties);
}

bool VoskSDK::TrackCustomEvent(const std::string& eventName, const Properties& properties, const std::string& type,
                               const std::vector<AnalyticsProvider>& analyticsProviders) {
  return AnalyticsManager::TrackCustomEvent(eventName, properties, type, analyticsProviders);
}
