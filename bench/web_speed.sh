#!/bin/sh
# The game logic's speed in WebAssembly against the native build: ten minutes of autoplay
# (velorix-sim --autoplay --seconds 600), native then under node, five times over; it reports the
# run with the median ratio (the goal is within 1.3x) and every run's ratio.
#   bench/web_speed.sh [NATIVE_SIM] [WASM_SIM_JS]   (defaults: build/release and build/web)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
native=${1:-$root/build/release/src/velorix-sim}
wasm=${2:-$root/build/web/src/velorix-sim.js}
seconds() { sed -n 's/.*wall time \([0-9.]*\) s.*/\1/p'; }
runs=$(for run in 1 2 3 4 5; do
  n=$("$native" --autoplay --seconds 600 --seed 1 | seconds)
  w=$(node --no-experimental-fetch "$wasm" --autoplay --seconds 600 --seed 1 | seconds)
  echo "$n $w" | awk '{printf "%.2f %s %s\n", $2 / $1, $1, $2}'
done)
each=$(echo "$runs" | cut -d' ' -f1 | tr '\n' ' ')
echo "$runs" | sort -n | sed -n 3p | while read -r ratio n w; do
  echo "autoplay 600 s of game, median of 5 runs: native ${n} s, wasm under node ${w} s, ratio ${ratio}x (runs: ${each% })"
done
