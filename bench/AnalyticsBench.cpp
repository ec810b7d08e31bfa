#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "analytics/AnalyticsDatabase.h"
#include "analytics/CollectorClient.h"
#include "analytics/CollectorEvent.h"
#include "engine/http/Gzip.h"
#include "engine/http/Signing.h"

namespace {

// The process id keeps concurrent runs apart. The file gets a directory of its own because the
// caller deletes the whole parent.
std::filesystem::path BenchFile() {
  return std::filesystem::temp_directory_path() / ("herd-bench-analytics-" + std::to_string(getpid())) /
         AnalyticsDatabase::kFileName;
}

// One design event committed to the file-backed queue per iteration (no sender running), with
// the queue capped so that long runs also pay for dropping the oldest.
void TrackIntoDurableQueue(benchmark::State& state) {
  {
    AnalyticsDatabase db;
    (void)db.Open(BenchFile());
    CollectorOptions options;
    options.seed = 3;
    CollectorClient client(db, options);
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(client.TrackDesign("Bench:event_" + std::to_string(++i % 1000)));
    state.SetItemsProcessed(state.iterations());
  }
  std::filesystem::remove_all(BenchFile().parent_path());
}
BENCHMARK(TrackIntoDurableQueue)->Unit(benchmark::kMicrosecond);

// What the sender does per full batch: stamp 500 stored events, join them, gzip and sign.
void AssembleCompressSignBatch(benchmark::State& state) {
  const CollectorEvent::Device device = CollectorEvent::Device::Current();
  const CollectorEvent::Session session{"6f1c0e4a-2b8d-4c3e-9a71-5d2f8e0b6c14", "0b9e7d2c-41f6-4a8b-b3c5-e2d17f9a6c08", 3};
  std::vector<std::string> bodies;
  for (int i = 0; i < 500; ++i)
    bodies.push_back(CollectorEvent::Body(device, session, "progression",
                                          {{"event_id", "Complete:level_" + std::to_string(i)}, {"score", i * 7}}));
  const std::string secret = "00112233445566778899aabbccddeeff00112233";
  size_t bytes = 0;
  for (auto _ : state) {
    std::string json = "[";
    for (size_t i = 0; i < bodies.size(); ++i) {
      if (i) json += ',';
      json += CollectorEvent::WithTimestamp(bodies[i], 1700000000 + static_cast<long long>(i));
    }
    json += ']';
    const std::string packed = engine::GzipCompress(json);
    benchmark::DoNotOptimize(engine::Base64Encode(engine::HmacSha256(secret, packed)));
    bytes = json.size();
  }
  state.SetItemsProcessed(state.iterations() * 500);
  state.counters["json_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(AssembleCompressSignBatch)->Unit(benchmark::kMillisecond);

// What the game's thread pays to start on a queue of 150,000 events (open, the session's start
// and one tracked event), beside what the sender's first step pays for it (quick_check, count).
std::filesystem::path LargeQueue() {
  static const std::filesystem::path file = [] {
    const auto path = std::filesystem::temp_directory_path() / ("herd-bench-large-queue-" + std::to_string(getpid())) /
                      AnalyticsDatabase::kFileName;
    std::filesystem::remove_all(path.parent_path());
    AnalyticsDatabase db;
    (void)db.Open(path);
    const std::string body(300, 'x');
    for (int i = 0; i < 150000; ++i) (void)db.Append(1700000000.0 + i, "uuid-" + std::to_string(i), body);
    std::atexit([] { std::filesystem::remove_all(LargeQueue().parent_path()); });
    return path;
  }();
  return file;
}

void StartOnALargeQueue(benchmark::State& state) {
  const auto file = LargeQueue();
  for (auto _ : state) {
    AnalyticsDatabase db;
    (void)db.Open(file);
    CollectorOptions options;
    options.seed = 3;
    CollectorClient client(db, options);
    benchmark::DoNotOptimize(client.TrackDesign("Bench:start"));
  }
}
BENCHMARK(StartOnALargeQueue)->Unit(benchmark::kMillisecond)->Iterations(5);

void CheckALargeQueue(benchmark::State& state) {
  const auto file = LargeQueue();
  AnalyticsDatabase db;
  (void)db.Open(file);
  for (auto _ : state) benchmark::DoNotOptimize(db.CheckAndTrim());
}
BENCHMARK(CheckALargeQueue)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
