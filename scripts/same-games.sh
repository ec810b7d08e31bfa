#!/usr/bin/env bash
# Plays the same seeded autoplay games with two builds of herd (another compiler, another
# optimisation level, sanitizers, the web build on node) and fails when their reports differ: one
# seed must give one game whatever built the program.
#   scripts/same-games.sh [--web] A B
# A and B are build folders holding `herd`, or a web build's node program (herd.js, run by
# node). --web plays the web build's set: longer games of both scripted players and the
# runner, and the tool commands' reports.
set -euo pipefail
cd "$(dirname "$0")/.."

set_name=native
[ "${1:-}" = --web ] && { set_name=web; shift; }
[ $# -eq 2 ] || { echo "usage: scripts/same-games.sh [--web] A B" >&2; exit 2; }
a=$1 b=$2
program() {  # SIDE: the command that runs it
  case "$1" in
    *.js) [ -f "$1" ] && echo "node $1" ;;
    *) [ -x "$1/herd" ] && echo "$1/herd" ;;
  esac
}
for side in "$a" "$b"; do
  [ -n "$(program "$side")" ] || { echo "same-games: no herd program in $side" >&2; exit 2; }
done

# Each run: the arguments given to the program.
if [ "$set_name" = native ]; then
  runs=(
    "--headless --autoplay --levels 12 --seed 1"
    "--headless --autoplay --levels 12 --seed 7"
    "--headless --autoplay --levels 8 --seed 42 --player watcher"
    "--headless --autoplay --levels 8 --seed 5 --player random"
    "--headless --autoplay --levels 4 --seed 9 --level 10"
    "--headless --autoplay --scene runner --levels 3 --seed 1"
    "--headless --autoplay --scene runner --levels 3 --seed 13"
  )
else
  runs=()
  for seed in 3 5 7 11; do
    for player in watcher random; do
      runs+=("--headless --autoplay --levels 40 --seed $seed --player $player")
    done
  done
  runs+=(
    "--headless --autoplay --scene runner --levels 5 --seed 1"
    "islands --length 8 --seed 3"
    "tilemap --size 16x9 --percent 0.5 --seed 3"
    "tilemap --size 16x9 --percent 0.5 --seed 3 --json"
    "runway --length 20 --seed 7"
    "runway --level 3 --json"
    "check-content"
  )
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for i in "${!runs[@]}"; do
  run=${runs[$i]}
  ran=1
  for side in a b; do
    dir=${!side}
    out=$work/$i-$side
    # A fresh data folder for each game: stored progress must not carry from one to the next.
    data=()
    [[ "$run" == --* ]] && data=(--data-dir "$out.data")
    # shellcheck disable=SC2086
    if ! $(program "$dir") $run "${data[@]}" >"$out.txt" 2>"$out.err"; then
      echo "same-games: '$(program "$dir") $run' failed:" >&2
      cat "$out.err" >&2
      failed=1 ran=0
    fi
  done
  if [ "$ran" = 1 ] && ! diff -u --label "$a" --label "$b" "$work/$i-a.txt" "$work/$i-b.txt" >"$work/$i.diff"; then
    echo "same-games: $a and $b give different reports for '$run':" >&2
    cat "$work/$i.diff" >&2
    failed=1
  fi
done
[ "$failed" = 0 ] && echo "same-games: $a and $b play the same ${#runs[@]} games"
exit "$failed"
