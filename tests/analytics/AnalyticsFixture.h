/*
 * Puts the process-wide analytics state into a known condition around each test. The manager, the
 * wrapper, the log, the outside services and the preferences are static, so a test would otherwise
 * see what the one before it left. AnalyticsReset does the work in its constructor and destructor,
 * and the AnalyticsTest fixture holds one as a member, so it is in place before a test body starts
 * and undone after it ends.
 */
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analytics/AnalyticsDatabase.h"
#include "analytics/AnalyticsManager.h"
#include "analytics/GameAnalyticsWrapper.h"
#include "analytics/OutsideServices.h"
#include "analytics/VoskLog.h"
#include "engine/Log.h"
#include "engine/Prefs.h"

/// While it lives: empty counters, no listeners, an in-memory analytics database, a fixed clock
/// (`now`, from 1,700,000,000 s) and a fixed time in the SDK's log lines.
struct AnalyticsReset {
  static constexpr double kNow = 1700000000.0;

  AnalyticsReset() {
    engine::Prefs::Close();
    AnalyticsManager::Reset();
    GameAnalyticsWrapper::Shutdown(std::chrono::milliseconds(0));
    CollectorOptions options;
    // The lambda keeps a pointer to this object, so the object must stay at its address. The
    // destructor installs default options to drop that pointer.
    options.clock = [this] { return now; };
    options.seed = 7;
    options.gatherDelay = 0;
    GameAnalyticsWrapper::Options(options);
    GameAnalyticsWrapper::Settings(nullptr);
    VoskLog::LogLevel(VoskLog::Level::Debug);
    VoskLog::Clock([] { return std::string("12:00:00.000"); });
    OutsideServices::Replace(nullptr, nullptr);
  }
  ~AnalyticsReset() {
    AnalyticsManager::Reset();
    GameAnalyticsWrapper::Shutdown(std::chrono::milliseconds(0));
    GameAnalyticsWrapper::Options({});
    VoskLog::Clock({});
    VoskLog::LogLevel(VoskLog::Level::Debug);
    OutsideServices::Replace(nullptr, nullptr);
    engine::Prefs::Close();
  }

  /// The event ids (or categories) of the queued events, oldest first.
  static std::vector<std::string> QueuedIds() {
    std::vector<std::string> ids;
    // SIZE_MAX lifts the byte limit, so only the row count bounds the result.
    for (const auto& row : GameAnalyticsWrapper::Database().Oldest(100000, SIZE_MAX)) {
      const auto at = row.body.find("\"event_id\":\"");
      if (at == std::string::npos) {
        // Both search strings are 12 characters long, so adding 12 lands on the first character of
        // the value, which runs to the next quote. A "user" row has no event id and yields its
        // category.
        const auto c = row.body.find("\"category\":\"") + 12;
        ids.push_back(row.body.substr(c, row.body.find('"', c) - c));
      } else {
        ids.push_back(row.body.substr(at + 12, row.body.find('"', at + 12) - at - 12));
      }
    }
    return ids;
  }

  double now = kNow;
};

class AnalyticsTest : public testing::Test {
 protected:
  static std::vector<std::string> QueuedIds() { return AnalyticsReset::QueuedIds(); }
  AnalyticsReset reset_;
};
