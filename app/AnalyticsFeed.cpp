/*
 * Drives the analytics queue from the command line, in one of two modes that share the collector
 * setup. Draining delivers stored events on the calling thread and prints what is left; otherwise
 * numbered events are tracked and the process stays up until stdin closes.
 */
#include "app/AnalyticsFeed.h"

#include <cstdio>
#include <iostream>
#include <string>

#include "analytics/GameAnalyticsWrapper.h"
#include "analytics/VoskLog.h"
#include "engine/Log.h"

namespace herd {

int RunAnalyticsFeed(const Options& options) {
  const AnalyticsFeedOptions& o = options.analyticsFeed;
  const bool drain = o.action == "drain";
  // stdout carries the numbers only.
  engine::Log::ConsoleEnabled(false);
  engine::Log::AddSink([](const engine::LogLine& line) {
    if (line.level != engine::LogLevel::Info) std::fprintf(stderr, "%s\n", line.text.c_str());
  });
  VoskLog::LogLevel(VoskLog::Level::Warning);
  CollectorOptions collector;
  collector.gatherDelay = 0;
  GameAnalyticsWrapper::Options(collector);
  GameAnalyticsWrapper::Settings(nullptr);
  CollectorClient& client = GameAnalyticsWrapper::Client();
  if (drain) {
    // A session ending here would add events the tracking runs never made.
    while (true) {
      const auto step = client.DeliverOnce();
      using O = CollectorClient::Outcome;
      // These three outcomes keep the loop going; the first other one ends it, even with events
      // still stored.
      if (step.outcome != O::Delivered && step.outcome != O::Rejected && step.outcome != O::Split) break;
    }
    std::printf("%lld\n", static_cast<long long>(client.Stats().stored));
    // _Exit runs no destructors or exit handlers and may drop buffered output, so the count is
    // flushed first.
    std::fflush(stdout);
    std::_Exit(0);
  }
  if (!GameAnalyticsWrapper::Initialize(true)) return 1;
  const std::string prefix = "Run" + o.run + ":";
  const int count = o.count;
  for (int n = 0; n < count; ++n) {
    if (!GameAnalyticsWrapper::TrackDesign(prefix + std::to_string(n))) return 1;
    std::printf("%d\n", n);
    // Flushed per event, so a reader on a pipe has each number even if the process is killed next.
    std::fflush(stdout);
  }
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  GameAnalyticsWrapper::Shutdown();
  return 0;
}

}  // namespace herd
