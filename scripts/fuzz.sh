#!/usr/bin/env bash
# Builds the libFuzzer targets with Clang under the address and undefined-behaviour sanitizers
# and runs each for a bounded time (HERD_FUZZ_SECONDS, default 15) from a seed corpus made of the
# shipped content. A crash leaves its input in the build folder and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${HERD_FUZZ_BUILD_DIR:-build-fuzz}
jobs=${HERD_JOBS:-$(nproc)}
seconds=${HERD_FUZZ_SECONDS:-15}

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
  -DHERD_FUZZ=ON -DHERD_SANITIZE=address,undefined -DHERD_TESTS=OFF -DHERD_BENCH=OFF -DHERD_WINDOW=OFF \
  ${HERD_CMAKE_ARGS:-}
cmake --build "$build" -j "$jobs" --target herd_fuzz_Content herd_fuzz_Graph herd_fuzz_Script herd_fuzz_Options

# Seeds: copies, so that what the fuzzers add never lands in the tree.
seeds="$build/seeds"
rm -rf "$seeds"
mkdir -p "$seeds/Content" "$seeds/Graph" "$seeds/Script" "$seeds/Options"
find content/scenes content/templates -name '*.json' -exec cp {} "$seeds/Content/" \;
cp content/graphs/*.json "$seeds/Graph/"
printf 'wait 1\ntap 0.5 0.5\nframes 3\npress Start\nkey Space\ntap-animals 10\nshot out.png\n' >"$seeds/Script/play.txt"
printf -- '--headless\n--frames\n5\n--seed\n-3\n--size\n540x960\n--level\n2\n' >"$seeds/Options/run.txt"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
for target in Content Graph Script Options; do
  echo "fuzz: $target for ${seconds} s"
  (cd "$build" && "./herd_fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
     -artifact_prefix="fuzz-$target-" "seeds/$target")
done
