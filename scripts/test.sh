#!/usr/bin/env bash
# Installs what the build needs, builds everything and runs the whole test suite through CTest.
# Tests that need a display get a virtual one started here.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
build=${HERD_BUILD_DIR:-build}
jobs=${HERD_JOBS:-$(nproc)}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON ${HERD_CMAKE_ARGS:-}
cmake --build "$build" -j "$jobs"

# Every piece of shipped content must load before anything is tested on it.
"$build/herd" check-content

xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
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

ctest --test-dir "$build" --output-on-failure -j "$jobs"

# --- sanitizers ---------------------------------------------------------------------------------
# The whole suite again under the address and undefined-behaviour sanitizers, in a build of its
# own; any report fails the run. HERD_SANITIZE_STEP=0 skips it.
if [ "${HERD_SANITIZE_STEP:-1}" != 0 ]; then
  san=${HERD_SANITIZE_BUILD_DIR:-build-sanitize}
  cmake -S . -B "$san" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
    -DHERD_SANITIZE=address,undefined -DHERD_BENCH=OFF ${HERD_CMAKE_ARGS:-}
  cmake --build "$san" -j "$jobs"
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1} \
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1} \
    ctest --test-dir "$san" --output-on-failure -j "$jobs"
fi
