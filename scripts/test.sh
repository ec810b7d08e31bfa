#!/usr/bin/env bash
# Installs what the build needs, builds everything and runs the whole test suite through CTest;
# then builds again with Clang under the sanitizers, runs the suite there, checks that both builds
# play the same seeded games and fuzzes each input for a short time (each step below says how to
# skip it). Tests that need a display get a virtual one started here. The last line is the
# verdict: which step failed, or that all passed.
set -euo pipefail
cd "$(dirname "$0")/.."

step="installing the packages"
started=$SECONDS
verdict() {
  local code=${1:-$?}
  if [ "$code" = 0 ]; then
    echo "test.sh: PASSED (${passed%, }) in $(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s"
  else
    echo "test.sh: FAILED while $step (exit status $code)"
  fi
}
passed=""
trap verdict EXIT

scripts/install-deps.sh
source scripts/build-flags.sh
build=$herd_build_dir
jobs=${HERD_JOBS:-$(nproc)}

step="building (GCC, Release)"
cmake -S . -B "$build" "${herd_build_flags[@]}" ${HERD_CMAKE_ARGS:-}
cmake --build "$build" -j "$jobs"

# Every piece of shipped content must load before anything is tested on it.
step="checking the content (GCC, Release)"
"$build/herd" check-content

xvfb_pid=""
cleanup() {
  local code=$?
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  # The exit status goes by argument: under set -e, a failing command here would end the trap.
  verdict "$code"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null 2>&1; then
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    break
  done
fi
export LIBGL_ALWAYS_SOFTWARE=1

step="running the suite (GCC, Release)"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
passed+="GCC Release suite and content, "

# The Release tree installed into a temporary prefix and run from elsewhere.
step="testing the installed program"
scripts/install-test.sh "$build"
passed+="install, "

# --- sanitizers -------------------------------------------------------------------------------
# The whole suite again, built by Clang under the address and undefined-behaviour sanitizers; any
# report fails the run. Only what runs is built (no benchmarks), at -O1 with line tables only: the
# sanitizers' usual setting, and the cheapest build that still names file and line in a report.
# The same build carries libFuzzer's coverage and the fuzz targets, so fuzzing costs no build of
# its own. HERD_SANITIZE_STEP=0 skips this step and the two after it.
san=${HERD_SANITIZE_BUILD_DIR:-build-sanitize}
fuzz=ON
[ "${HERD_FUZZ_STEP:-1}" = 0 ] && fuzz=OFF
if [ "${HERD_SANITIZE_STEP:-1}" != 0 ]; then
  cmake -S . -B "$san" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
    -DHERD_SANITIZE=address,undefined -DHERD_FUZZ=$fuzz -DHERD_BENCH=OFF ${HERD_CMAKE_ARGS:-}
  san_targets=(herd herd_tests orchard)
  [ "$fuzz" = ON ] && san_targets+=(herd_fuzz_Content herd_fuzz_Graph herd_fuzz_Script herd_fuzz_Options
                                    herd_fuzz_CheckContent herd_fuzz_UiPaint)
  step="building (Clang, sanitizers)"
  cmake --build "$san" -j "$jobs" --target "${san_targets[@]}"
  # The leak check runs at exit, after SDL has unloaded the GL driver: what the driver keeps would
  # show as leaks from an unknown module. Kept loaded, it stays reachable and unreported.
  gl_driver=$(find /usr/lib /usr/lib64 -path '*/dri/swrast_dri.so' 2>/dev/null | head -n 1)
  step="checking the content (Clang, sanitizers)"
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1} \
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1} \
    "$san/herd" check-content
  step="running the suite (Clang, sanitizers)"
  LD_PRELOAD=${gl_driver:-} \
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1} \
  LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/leak-suppressions.txt} \
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1} \
    ctest --test-dir "$san" --output-on-failure -j "$jobs"
  passed+="sanitized Clang suite and content, "
fi

# --- one seed, one game -------------------------------------------------------------------------
# GCC's build and Clang's sanitized build (another compiler, other code generation) must play the
# same seeded autoplay games. HERD_SAME_GAMES_STEP=0 skips it.
if [ "${HERD_SANITIZE_STEP:-1}" != 0 ] && [ "${HERD_SAME_GAMES_STEP:-1}" != 0 ]; then
  step="comparing the seeded games of both builds"
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1} \
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1} \
    scripts/same-games.sh "$build" "$san"
  passed+="same games, "
fi

# --- fuzzing ------------------------------------------------------------------------------------
# Each fuzz target for a short bounded time (HERD_FUZZ_SECONDS, default 15) on the sanitizer
# build's targets. HERD_FUZZ_STEP=0 skips it.
if [ "${HERD_SANITIZE_STEP:-1}" != 0 ] && [ "$fuzz" = ON ]; then
  step="fuzzing"
  HERD_FUZZ_BUILD_DIR="$san" scripts/fuzz.sh
  passed+="fuzzing, "
fi

# --- the web build --------------------------------------------------------------------------------
# The browser build and its node program (scripts/web.sh; the toolchain and libraries are cached
# outside the repository), then: node's program must play the same games as the native build
# above, and the page must play in headless Chromium. HERD_WEB_STEP=0 skips it.
if [ "${HERD_WEB_STEP:-1}" != 0 ]; then
  step="building and testing the web build"
  HERD_BUILD_DIR="$build" scripts/web.sh --test
  passed+="web build, "
fi
