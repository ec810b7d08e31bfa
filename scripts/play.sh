#!/usr/bin/env bash
# Installs what the build needs, builds Herd and starts the game in a window.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
build=${HERD_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "${HERD_JOBS:-$(nproc)}" --target herd
exec "$build/herd" "$@"
