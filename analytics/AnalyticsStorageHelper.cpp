/*
 * Keeps play counters, the last level and the best score as separate keys in the engine's
 * preferences store. Nothing is cached here, so a getter reads what the store holds at that
 * moment. The win rate is worked out from two counters on request instead of being stored.
 */
#include "analytics/AnalyticsStorageHelper.h"

#include <algorithm>
#include <cmath>

#include "engine/Prefs.h"

namespace {
// Read and write are two separate store calls, so two threads incrementing one key together could
// lose a count.
void Increment(const char* key) { engine::Prefs::SetInt(key, engine::Prefs::GetInt(key) + 1); }
}  // namespace

int AnalyticsStorageHelper::GetGameCount() { return engine::Prefs::GetInt(kGameCount); }
void AnalyticsStorageHelper::IncrementGameCount() { Increment(kGameCount); }
int AnalyticsStorageHelper::GetSuccessfulGameCount() { return engine::Prefs::GetInt(kSuccessfulGameCount); }
void AnalyticsStorageHelper::IncrementSuccessfulGameCount() { Increment(kSuccessfulGameCount); }

std::optional<double> AnalyticsStorageHelper::GetWinRate() {
  if (!engine::Prefs::HasKey(kGameCount) || !engine::Prefs::HasKey(kSuccessfulGameCount)) return std::nullopt;
  const int games = GetGameCount();
  if (games <= 0) return 0.0;
  // The counters are separate keys and can disagree: 3 successes over 2 games would give 1.5 and
  // is held to 1. The cast keeps 3 of 4 at 0.75 instead of 0.
  return std::clamp(static_cast<double>(GetSuccessfulGameCount()) / games, 0.0, 1.0);
}

std::optional<std::string> AnalyticsStorageHelper::GetLevel() {
  if (!engine::Prefs::HasKey(kLevel)) return std::nullopt;
  return engine::Prefs::GetString(kLevel);
}

void AnalyticsStorageHelper::SetLevel(const std::optional<std::string>& level) {
  if (level) engine::Prefs::SetString(kLevel, *level);
  else engine::Prefs::DeleteKey(kLevel);
}

int AnalyticsStorageHelper::GetAppLaunchCount() { return engine::Prefs::GetInt(kAppLaunchCount); }
void AnalyticsStorageHelper::IncrementAppLaunchCount() { Increment(kAppLaunchCount); }

float AnalyticsStorageHelper::GetHighScore() {
  const float best = engine::Prefs::GetFloat(kHighScore);
  // A stored NaN would make every "greater than" test fail; read as 0, it can be replaced by a
  // positive score.
  return std::isnan(best) ? 0.0f : best;
}
bool AnalyticsStorageHelper::HasHighScore() { return engine::Prefs::HasKey(kHighScore); }

bool AnalyticsStorageHelper::TrySetHighScore(float score) {
  if (!std::isfinite(score)) return false;
  if (HasHighScore() && !(score > GetHighScore())) return false;
  if (!HasHighScore() && !(score > 0.0f)) {
    // An absent best reads 0: only a greater score replaces it.
    return false;
  }
  engine::Prefs::SetFloat(kHighScore, score);
  return true;
}

int AnalyticsStorageHelper::GetFSShownCount() { return engine::Prefs::GetInt(kFSShownCount); }
void AnalyticsStorageHelper::IncrementFSShownCount() { Increment(kFSShownCount); }
int AnalyticsStorageHelper::GetRVShownCount() { return engine::Prefs::GetInt(kRVShownCount); }
void AnalyticsStorageHelper::IncrementRVShownCount() { Increment(kRVShownCount); }
