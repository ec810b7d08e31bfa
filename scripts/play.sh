#!/usr/bin/env bash
# Installs what the build needs, builds Herd and starts the game in a window.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
source scripts/build-flags.sh
build=$herd_build_dir
cmake -S . -B "$build" "${herd_build_flags[@]}" ${HERD_CMAKE_ARGS:-}
cmake --build "$build" -j "${HERD_JOBS:-$(nproc)}" --target herd
exec "$build/herd" "$@"
