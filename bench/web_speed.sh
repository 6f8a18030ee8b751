#!/bin/sh
# The game logic's speed in WebAssembly against the native build, native then under node, five
# times over, each time in two ways:
#   start   ten minutes of autoplay (velorix-sim --autoplay --seconds 600) in a fresh process.
#           Under node this includes the engine's tiering: the code runs first as quickly
#           compiled baseline code and only the functions that get hot are optimised, in the
#           background, so a part of these 0.4 s is spent in code that is not yet optimised.
#   steady  a hundred minutes of autoplay (--seconds 6000), where that warm-up is a few per cent:
#           what a frame costs once the page has run for a while.
# The wall time is the autoplay loop's own (velorix-sim reports it), without loading the game.
# It reports the run with the median ratio of each (the goal is within 1.3x) and every ratio.
#   bench/web_speed.sh [NATIVE_SIM] [WASM_SIM_JS]   (defaults: build/release and build/web)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
native=${1:-$root/build/release/src/velorix-sim}
wasm=${2:-$root/build/web/src/velorix-sim.js}
seconds() { sed -n 's/.*wall time \([0-9.]*\) s.*/\1/p'; }
# Five runs of a pair, native then wasm back to back, of GAME_SECONDS: "ratio native wasm" each.
pairs() {
  for run in 1 2 3 4 5; do
    n=$("$native" --autoplay --seconds "$1" --seed 1 | seconds)
    w=$(node --no-experimental-fetch "$wasm" --autoplay --seconds "$1" --seed 1 | seconds)
    echo "$n $w" | awk '{printf "%.2f %s %s\n", $2 / $1, $1, $2}'
  done
}
report() {
  each=$(echo "$2" | cut -d' ' -f1 | tr '\n' ' ')
  echo "$2" | sort -n | sed -n 3p | while read -r ratio n w; do
    echo "$1, median of 5 runs: native ${n} s, wasm under node ${w} s, ratio ${ratio}x (runs: ${each% })"
  done
}
report "start: autoplay 600 s of game" "$(pairs 600)"
report "steady: autoplay 6000 s of game" "$(pairs 6000)"
