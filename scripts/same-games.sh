#!/usr/bin/env bash
# Plays the same seeded autoplay games with two builds of herd (another compiler, another
# optimisation level, sanitizers) and fails when their reports differ: one seed must give one game
# whatever built the program.
#   scripts/same-games.sh BUILD_A BUILD_B
set -euo pipefail
cd "$(dirname "$0")/.."

[ $# -eq 2 ] || { echo "usage: scripts/same-games.sh BUILD_A BUILD_B" >&2; exit 2; }
a=$1 b=$2
for dir in "$a" "$b"; do
  [ -x "$dir/herd" ] || { echo "same-games: no herd program in $dir" >&2; exit 2; }
done

# Each game: the arguments after --headless --autoplay.
games=(
  "--levels 12 --seed 1"
  "--levels 12 --seed 7"
  "--levels 8 --seed 42 --player watcher"
  "--levels 8 --seed 5 --player random"
  "--levels 4 --seed 9 --level 10"
  "--scene runner --levels 3 --seed 1"
  "--scene runner --levels 3 --seed 13"
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for i in "${!games[@]}"; do
  game=${games[$i]}
  ran=1
  for side in a b; do
    dir=${!side}
    out=$work/$i-$side
    # A fresh data folder each time: stored progress must not carry from one run to the next.
    # shellcheck disable=SC2086
    if ! "$dir/herd" --headless --autoplay $game --data-dir "$out.data" >"$out.txt" 2>"$out.err"; then
      echo "same-games: '$dir/herd --headless --autoplay $game' failed:" >&2
      cat "$out.err" >&2
      failed=1 ran=0
    fi
  done
  if [ "$ran" = 1 ] && ! diff -u --label "$a" --label "$b" "$work/$i-a.txt" "$work/$i-b.txt" >"$work/$i.diff"; then
    echo "same-games: $a and $b play different games for '--headless --autoplay $game':" >&2
    cat "$work/$i.diff" >&2
    failed=1
  fi
done
[ "$failed" = 0 ] && echo "same-games: $a and $b play the same ${#games[@]} games"
exit "$failed"
