#!/usr/bin/env bash
# Installs a built tree into a temporary prefix and runs every command of the installed program
# from another folder, with nothing pointing at the source tree, then once more after moving the
# installed tree: the installed program must read only what was installed. Then the toolkit as
# a package: the example game built against the moved tree, by find_package and by pkg-config,
# must print the line the build tree's copy prints, and the exported targets must carry nothing
# of the build machine.
# Usage: scripts/install-test.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: scripts/install-test.sh BUILD_DIR}" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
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

fail() {
  echo "install-test: $*" >&2
  exit 1
}
prefix=$work/moved
example=$source_dir/examples/orchard
expected=$(cat "$example/expected.txt")
targets=$(cat "$(find "$prefix" -name herdTargets.cmake)")
for leak in "$source_dir" "$build" HERD_CONTENT_DIR HERD_DIAGNOSTICS HERD_WINDOW HERD_MODULE GLM_; do
  case $targets in *"$leak"*) fail "herdTargets.cmake carries $leak" ;; esac
done
[ -f "$prefix/include/herd/engine/Application.h" ] || fail "no include/herd/engine/Application.h"

cmake -S "$example" -B "$work/orchard" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/orchard" -j "${HERD_JOBS:-2}" >/dev/null
line=$("$work/orchard/orchard")
[ "$line" = "$expected" ] || fail "the example built by find_package printed '$line', not '$expected'"

pc=$(PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name herd.pc)") pkg-config --cflags --libs herd) || fail "pkg-config finds no herd"
# shellcheck disable=SC2086 # the flags are words
c++ -std=c++20 -O1 -DORCHARD_CONTENT_DIR="\"$example/content\"" "$example/main.cpp" "$example/Orchard.cpp" \
  $pc -o "$work/orchard-pc"
line=$("$work/orchard-pc")
[ "$line" = "$expected" ] || fail "the example built by pkg-config printed '$line', not '$expected'"

# A parent project that adds Herd's source tree (add_subdirectory): it configures without the
# suite's libraries, and the example compiles there seeing only the modules' headers and none of
# Herd's switches. (Linking means building the libraries again; Herd's own build links and runs
# the example through add_subdirectory, test Example.OrchardPrintsItsLine.)
mkdir "$work/parent"
cat >"$work/parent/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.24)
project(parent LANGUAGES C CXX)
set(HERD_TESTS OFF)
set(HERD_BENCH OFF)
add_subdirectory("$source_dir" herd EXCLUDE_FROM_ALL)
add_subdirectory("$example" orchard)
EOF
cmake -G "Unix Makefiles" -S "$work/parent" -B "$work/parent/build" >/dev/null
flags=$(cat "$work/parent/build/orchard/CMakeFiles/orchard.dir/flags.make")
for leak in "-I$source_dir " HERD_CONTENT_DIR HERD_DIAGNOSTICS HERD_WINDOW HERD_MODULE GLM_; do
  case "$flags " in *"$leak"*) fail "the example inside a parent project is compiled with $leak" ;; esac
done
make -C "$work/parent/build/orchard" -s main.cpp.o Orchard.cpp.o >/dev/null
echo "install-test: the installed program ran every command from $prefix; the example game built against it (find_package, pkg-config) prints its line and compiles inside a parent project"
