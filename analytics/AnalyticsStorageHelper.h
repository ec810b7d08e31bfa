#pragma once
#include <optional>
#include <string>

/// The play counters in the preferences store.
///
/// Keys: "Vosk_GameCount", "Vosk_SuccessfulGameCount", "Vosk_Level", "Vosk_AppLaunchCount",
/// "Vosk_HighScore", "Vosk_FSShownCount", "Vosk_RVShownCount". Counts read 0 when absent.
class AnalyticsStorageHelper {
 public:
  static constexpr const char* kGameCount = "Vosk_GameCount";
  static constexpr const char* kSuccessfulGameCount = "Vosk_SuccessfulGameCount";
  static constexpr const char* kLevel = "Vosk_Level";
  static constexpr const char* kAppLaunchCount = "Vosk_AppLaunchCount";
  static constexpr const char* kHighScore = "Vosk_HighScore";
  static constexpr const char* kFSShownCount = "Vosk_FSShownCount";
  static constexpr const char* kRVShownCount = "Vosk_RVShownCount";

  static int GetGameCount();
  static void IncrementGameCount();
  static int GetSuccessfulGameCount();
  static void IncrementSuccessfulGameCount();
  /// Successful games ÷ games, 0 when no game was counted, never above 1; nothing unless both
  /// count keys exist.
  static std::optional<double> GetWinRate();

  /// The level of the last game end; nothing when it carried none.
  static std::optional<std::string> GetLevel();
  /// Stores `level`, or deletes the key when there is none.
  static void SetLevel(const std::optional<std::string>& level);

  static int GetAppLaunchCount();
  static void IncrementAppLaunchCount();

  /// The best score, 0 when absent; nothing as `HasHighScore` is false.
  static float GetHighScore();
  static bool HasHighScore();
  /// Stores `score` when it is strictly greater than the best score (or none is stored) and
  /// reports true then. A NaN or infinite score never becomes the best.
  static bool TrySetHighScore(float score);

  static int GetFSShownCount();
  static void IncrementFSShownCount();
  static int GetRVShownCount();
  static void IncrementRVShownCount();
};
