#!/usr/bin/env bash
# Installs a built tree into a temporary prefix and runs every command of the installed program
# from another folder, with nothing pointing at the source tree, then once more after moving the
# installed tree: the installed program must read only what was installed.
# Usage: scripts/install-test.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: scripts/install-test.sh BUILD_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
unset HERD_CONTENT_DIR HERD_DATA_DIR
cd /

run() {
  local herd=$1
  shift
  if ! out=$("$herd" "$@" --data-dir "$work/data" 2>&1); then
    echo "install-test: '$herd $*' failed:" >&2
    echo "$out" >&2
    exit 1
  fi
}

for prefix in "$work/prefix" "$work/moved"; do
  [ "$prefix" = "$work/moved" ] && mv "$work/prefix" "$work/moved"
  herd=$prefix/bin/herd
  [ -f "$prefix/share/applications/herd.desktop" ] || { echo "install-test: no herd.desktop" >&2; exit 1; }
  [ -f "$prefix/share/icons/hicolor/192x192/apps/herd.png" ] || { echo "install-test: no icon" >&2; exit 1; }
  run "$herd" --version
  run "$herd" check-content
  run "$herd" --headless --frames 5
  run "$herd" --autoplay --levels 1 --seed 3
  run "$herd" --scene runner --autoplay --levels 1 --seed 3
  run "$herd" islands --length 4 --seed 3
  run "$herd" runway --length 6 --seed 7
  run "$herd" tilemap --size 8x6 --percent 0.3
  run "$herd" levels list --scene puzzle
  run "$herd" levels find-templates Level
  run "$herd" balance --levels 0 --seeds 1 --jobs 2
done
echo "install-test: the installed program ran every command from $work/moved"
