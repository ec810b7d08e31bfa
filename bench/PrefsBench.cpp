/*
 * Times writes and reads of one integer through the file-backed preference store, and a seeded
 * shuffle of an integer list. Both store benchmarks open it on a temporary folder before the timed
 * loop, then close it before deleting that folder.
 */
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/Prefs.h"
#include "toolkit/PelmorExtensions.h"

namespace {

// The process id keeps concurrent runs apart, while repeated calls in one process give the same
// path.
std::filesystem::path BenchDir() {
  return std::filesystem::temp_directory_path() / ("herd-bench-prefs-" + std::to_string(getpid()));
}

// One committed write per iteration, to a file store.
void PrefsSetIntFile(benchmark::State& state) {
  engine::Prefs::Open(BenchDir());
  int i = 0;
  for (auto _ : state) engine::Prefs::SetInt("Vosk_GameCount", ++i);
  engine::Prefs::Close();
  std::filesystem::remove_all(BenchDir());
}
BENCHMARK(PrefsSetIntFile);

void PrefsGetIntFile(benchmark::State& state) {
  engine::Prefs::Open(BenchDir());
  // Written before the loop so the timed reads ask for a stored key.
  engine::Prefs::SetInt("levelIndex", 4);
  for (auto _ : state) benchmark::DoNotOptimize(engine::Prefs::GetInt("levelIndex"));
  engine::Prefs::Close();
  std::filesystem::remove_all(BenchDir());
}
BENCHMARK(PrefsGetIntFile);

// The level list's reshuffle: a fresh seeded generator and one draw per position.
void ShuffleLevelList(benchmark::State& state) {
  std::vector<int> list(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    Pelmor::PelmorExtensions::Shuffle(list, 11);
    benchmark::DoNotOptimize(list.data());
  }
}
BENCHMARK(ShuffleLevelList)->Arg(50);

}  // namespace
