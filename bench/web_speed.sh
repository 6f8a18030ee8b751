#!/bin/sh
# The game logic's speed in WebAssembly against the native build: ten minutes of autoplay
# (velorix-sim --autoplay --seconds 600), native then under node, in one run; the goal is within 2x.
#   bench/web_speed.sh [NATIVE_SIM] [WASM_SIM_JS]   (defaults: build/release and build/web)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
native=${1:-$root/build/release/src/velorix-sim}
wasm=${2:-$root/build/web/src/velorix-sim.js}
seconds() { sed -n 's/.*wall time \([0-9.]*\) s.*/\1/p'; }
n=$("$native" --autoplay --seconds 600 --seed 1 | seconds)
w=$(node --no-experimental-fetch "$wasm" --autoplay --seconds 600 --seed 1 | seconds)
echo "autoplay 600 s of game: native ${n} s, wasm under node ${w} s, ratio $(echo "$w $n" | awk '{printf "%.2f", $1 / $2}')x"
