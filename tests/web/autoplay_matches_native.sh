#!/bin/sh
# The game logic compiled for WebAssembly plays exactly as the native build does: the same
# autoplay result line for one seed, apart from the wall time.
#   autoplay_matches_native.sh NATIVE_SIM SEED NODE [NODE_ARGS...] WASM_SIM_JS
set -eu
native=$1 seed=$2
shift 2
strip() { sed 's/, wall time .*//'; }
want=$("$native" --autoplay --seconds 300 --seed "$seed" | strip)
got=$("$@" --autoplay --seconds 300 --seed "$seed" | strip)
echo "native: $want"
echo "wasm:   $got"
[ -n "$want" ] && [ "$want" = "$got" ]
