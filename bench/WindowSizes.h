#pragma once
#include <benchmark/benchmark.h>

namespace herd::bench {

/// The window sizes the window benchmarks run at, as arguments "w" and "h": a desktop
/// landscape window and a phone portrait one.
inline void AtWindowSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"w", "h"})->Args({1280, 720})->Args({540, 960});
}

}  // namespace herd::bench
