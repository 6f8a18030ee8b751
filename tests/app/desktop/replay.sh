#!/bin/sh
# The desktop game's sessions play again headless as recorded: one of fixed steps played by the
# autoplay, and one on real time, whose steps follow the clock, ended as a player closes the
# window. Each also keeps its last run in the data folder. Played again in the window, a session
# ends as recorded and leaves the player's data folder as it was.
#   replay.sh VELORIX VELORIX_SIM OUT_DIR
set -eu
velorix=$1 sim=$2 out=$3
rm -rf "$out"
mkdir -p "$out/fixed" "$out/real"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export SDL_AUDIODRIVER=dummy
headless="$(dirname "$0")/../../../scripts/headless-game"

"$headless" "$velorix" --data-dir "$out/fixed" --mute --autoplay --frames 900 --record "$out/fixed.vxr"
"$sim" --replay "$out/fixed.vxr"

# Closed after a while: SDL hands the game a quit for the signal. The game and what closes it
# share the display (a virtual X server lives as long as its one command).
closed_after='"$@" & game=$!; sleep 12; kill -TERM $game; wait $game'
set -- "$velorix" --data-dir "$out/real" --mute --autoplay --record "$out/real.vxr"
if [ "$("$headless" --driver "$velorix")" = offscreen ]; then
    SDL_VIDEODRIVER=offscreen sh -c "$closed_after" sh "$@"
else
    xvfb-run -a sh -c "$closed_after" sh "$@"
fi
"$sim" --replay "$out/real.vxr"
"$sim" --replay "$out/real/replays/last.vxr"

before=$(cd "$out/fixed" && find . -type f | sort | xargs sha1sum)
"$headless" "$velorix" --data-dir "$out/fixed" --mute --replay "$out/fixed.vxr" --frames 100000 \
    --screenshot "$out/replayed.png" 2> "$out/replayed.txt"
grep -q "the replay ended as recorded, at frame 900" "$out/replayed.txt" || { cat "$out/replayed.txt"; exit 1; }
[ "$(cd "$out/fixed" && find . -type f | sort | xargs sha1sum)" = "$before" ] || { echo "the replay changed the data folder"; exit 1; }
