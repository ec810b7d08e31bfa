#pragma once
#include <any>
#include <map>
#include <optional>
#include <string>
#include <vector>

/// The publisher SDK's facade: game starts and ends and custom events, forwarded to
/// `AnalyticsManager`. Main thread only.
class VoskSDK {
 public:
  /// Which providers a custom event is meant for.
  enum class AnalyticsProvider : int { VoskAnalytics = 0, GameAnalytics = 1 };
  using Properties = std::map<std::string, std::any>;

  static constexpr const char* Version = "1.0.6";
  /// Not read by the SDK.
  static std::string token;

  static bool OnGameStarted(const std::optional<std::string>& levelNumber);
  static bool OnGameStarted(const std::optional<std::string>& levelNumber, const Properties& properties);
  static bool OnGameFinished(float score);
  static bool OnGameFinished(bool levelComplete, float score, const Properties& properties);
  static bool OnGameFinished(bool levelComplete, float score, const std::optional<std::string>& levelNumber,
                             const Properties& properties);
  static bool TrackCustomEvent(const std::string& eventName, const Properties& properties, const std::string& type,
                               const std::vector<AnalyticsProvider>& analyticsProviders);
};
