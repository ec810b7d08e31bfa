#!/usr/bin/env bash
# Runs each libFuzzer target for a bounded time (HERD_FUZZ_SECONDS, default 15) from a seed corpus
# made of the shipped content. The targets come from HERD_FUZZ_BUILD_DIR (default build-fuzz): a
# folder configured with -DHERD_FUZZ=ON is used as it is (scripts/test.sh passes its sanitizer
# build); a missing one is configured here with Clang under the address and undefined-behaviour
# sanitizers. A crash, leak or undefined behaviour leaves its input in the build folder
# (fuzz-TARGET-crash-...) and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${HERD_FUZZ_BUILD_DIR:-build-fuzz}
jobs=${HERD_JOBS:-$(nproc)}
seconds=${HERD_FUZZ_SECONDS:-15}
targets=(Content Graph Script Options CheckContent UiPaint)

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
    -DHERD_FUZZ=ON -DHERD_SANITIZE=address,undefined -DHERD_TESTS=OFF -DHERD_BENCH=OFF \
    ${HERD_CMAKE_ARGS:-}
elif ! grep -q '^HERD_FUZZ:BOOL=ON$' "$build/CMakeCache.txt"; then
  echo "fuzz: $build is configured without -DHERD_FUZZ=ON" >&2
  exit 2
fi
# The painter's target needs the window build's Dear ImGui.
if grep -q '^HERD_WINDOW:BOOL=OFF$' "$build/CMakeCache.txt"; then
  targets=("${targets[@]/UiPaint/}")
  targets=(${targets[@]})
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/herd_fuzz_}"

# Seeds: copies, so that what the fuzzers add never lands in the tree.
seeds="$build/seeds"
rm -rf "$seeds"
mkdir -p "${targets[@]/#/$seeds/}"
find content/scenes content/templates -name '*.json' -exec cp {} "$seeds/Content/" \;
cp content/graphs/*.json "$seeds/Graph/"
# A check-content input is a place byte (which file it stands for), then the file.
for f in content/build.json content/scenes/puzzle.json content/graphs/screens.json; do
  case $f in */build.json) place='\000' ;; */puzzle.json) place='\001' ;; *) place='\005' ;; esac
  { printf "$place"; cat "$f"; } >"$seeds/CheckContent/$(basename "$f")"
done
head -c 64 /dev/zero >"$seeds/UiPaint/zeros"
printf '\x00\x00\x80\x44\x00\x00\xf0\x44\x00\x00\x00\x3f' >"$seeds/UiPaint/canvas"
printf 'wait 1\ntap 0.5 0.5\nframes 3\npress Start\nkey Space\ntap-animals 10\nshot out.png\n' >"$seeds/Script/play.txt"
printf -- '--headless\n--frames\n5\n--seed\n-3\n--size\n540x960\n--level\n2\n' >"$seeds/Options/run.txt"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
for target in "${targets[@]}"; do
  echo "fuzz: $target for ${seconds} s"
  # -print_final_stats: the executions and coverage reached, so a run that did nothing shows.
  (cd "$build" && "./herd_fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
     -print_final_stats=1 -artifact_prefix="fuzz-$target-" "seeds/$target" 2>"fuzz-$target.log") || {
    tail -n 60 "$build/fuzz-$target.log" >&2
    echo "fuzz: $target failed; the input is $build/fuzz-$target-* (whole log: $build/fuzz-$target.log)" >&2
    exit 1
  }
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)|cov: ' "$build/fuzz-$target.log" | tail -n 3
done
