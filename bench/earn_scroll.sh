#!/usr/bin/env bash
# CPU per frame of the desktop game on the earn-gems screen with a long answer, in a window of a
# virtual X server at 540 x 960 (under Xvfb: Mesa's software renderer). A velorix-promo of its own
# lists GAMES games (the screen shows the first 100); the screen opens at 8 s and from 10 s the
# keys walk its list:
#   listed   no key: the list standing
#   steps    a key Down every half second, each scrolling the list by a row
#   walk     a key every other frame from 10 s to 20 s: down the whole list, back up, down again
#   offline  the steps with the network unreachable: the screen without a list
# Each case is a fresh game of 1,200 fixed frames played as fast as they go; the line is the
# game's own report for the whole run (the process's CPU time, every thread's, per frame).
# Usage: bench/earn_scroll.sh [path/to/velorix] [GAMES, default 2000]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
velorix=${1:-$root/build/release/src/velorix}
games=${2:-2000}
promo=$(dirname "$velorix")/velorix-promo
if [ ! -x "$velorix" ] || [ ! -x "$promo" ]; then
    echo "no game or velorix-promo beside $velorix (scripts/build release)" >&2
    exit 2
fi
work=$(mktemp -d)
promo_pid=""
trap '[ -z "$promo_pid" ] || kill "$promo_pid"; rm -rf "$work"' EXIT

# The catalogue: GAMES games on four icons, drawn once and linked under every game's name.
python3 - "$work" "$games" <<'EOF'
import json, sys
work, games = sys.argv[1], int(sys.argv[2])
def game(i, ic):
    return {"id": f"com.velorix.bench{i}", "nm": f"Game {i}", "ds": f"Promoted game number {i}, a short line about it.",
            "ic": ic, "art": {"backdrop": i % 4, "skin": i % 6, "glyph": "star"}}
def catalogue(list_):
    return {"games": list_, "lists": {"default": [g["id"] for g in list_]}}
json.dump(catalogue([game(i, f"look{i}") for i in range(4)]), open(f"{work}/looks.json", "w"))
json.dump(catalogue([game(i, f"bench{i}") for i in range(games)]), open(f"{work}/catalogue.json", "w"))
EOF
"$promo" --catalogue "$work/looks.json" --write-icons "$work/looks" >/dev/null
mkdir "$work/icons"
for ((i = 0; i < games; i++)); do ln "$work/looks/look$((i % 4))" "$work/icons/bench$i"; done
"$promo" --bind 127.0.0.1 --port 0 --catalogue "$work/catalogue.json" --icons "$work/icons" >"$work/promo.log" 2>&1 &
promo_pid=$!
promo_url=""
for _ in $(seq 100); do
    promo_url=$(sed -n 's/^velorix-promo: listening on //p' "$work/promo.log")
    [ -n "$promo_url" ] && break
    sleep 0.05
done
[ -n "$promo_url" ] || { cat "$work/promo.log" >&2; exit 1; }

keys() {  # keys KEY FROM STEP COUNT: COUNT presses STEP seconds apart from FROM
    awk -v k="$1" -v from="$2" -v step="$3" -v n="$4" 'BEGIN { for (i = 0; i < n; i++) printf " --key %s@%.4f", k, from + i * step }'
}
steps=$(keys down 10 0.5 20)
walk="$(keys down 10 0.0333 100) $(keys up 13.34 0.0333 100) $(keys down 16.68 0.0333 100)"

play() {  # play NAME ARGS...
    local name=$1
    shift
    SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x1024x24" "$velorix" --data-dir "$work/$name" --mute --seed 1 \
        --size 540x960 --fps 0 --key escape@3 --click EarnButton@8 "$@" --frames 1200 2>&1 |
        sed -n "s/.* info \(1200 frames .*\)/$name  \1/p"
}
echo "$games games answered, $(nproc) cores, llvmpipe threads: ${LP_NUM_THREADS:-as the game chooses}"
play listed --promo-url "$promo_url"
# shellcheck disable=SC2086
play steps --promo-url "$promo_url" $steps
# shellcheck disable=SC2086
play walk --promo-url "$promo_url" $walk
# shellcheck disable=SC2086
play offline --offline $steps
