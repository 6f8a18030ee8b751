#!/bin/sh
# Every launch plays a run of its own and says which: two launches without --seed open their
# runs differently (the first wave's lanes, where the ball goes to meet it, the first gems), each
# names its seed in its log, and --seed with that number plays the same run again, pixel for pixel.
#   fresh_seed.sh VELORIX SCREENSHOT_CHECK OUT_DIR
set -eu
velorix=$1
check=$2
out=$3
rm -rf "$out"
mkdir -p "$out"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export SDL_AUDIODRIVER=dummy
fail() {
    echo "FAIL $*"
    exit 1
}
headless="$(dirname "$0")/../../../scripts/headless-game"
VX_HEADLESS_DRIVER=$("$headless" --driver "$velorix")
export VX_HEADLESS_DRIVER
game() { "$headless" "$velorix" "$@"; }
# The autoplayed run at 4.5 s: its first wave and gems on the track, the second wave not yet.
frames=270
# The seed a launch logged.
logged_seed() { sed -n 's/.* random seed \([0-9][0-9]*\): --seed \1 plays this run again$/\1/p' "$1"; }

for run in a b; do
    game --data-dir "$out/$run" --mute --size 540x960 --autoplay --frames $frames --screenshot "$out/$run.png" \
        2> "$out/$run.txt"
    seed=$(logged_seed "$out/$run.txt")
    [ -n "$seed" ] || { cat "$out/$run.txt"; fail "launch $run names no seed"; }
    [ "$(logged_seed "$out/$run/velorix.log")" = "$seed" ] || fail "launch $run's log file names another seed"
    "$check" --opening "$out/$run.png" $frames "$seed" > "$out/$run-opening.txt" ||
        { cat "$out/$run-opening.txt"; fail "launch $run's picture is not the run of its seed $seed"; }
    opening=$(tail -n 1 "$out/$run-opening.txt")
    echo "launch $run, seed $seed: $opening"
    eval "seed_$run=\$seed opening_$run=\$opening"

    game --data-dir "$out/$run-again" --mute --size 540x960 --autoplay --frames $frames --seed "$seed" \
        --screenshot "$out/$run-again.png" 2> "$out/$run-again.txt"
    cmp -s "$out/$run.png" "$out/$run-again.png" || fail "--seed $seed does not play launch $run again"
done
[ "$seed_a" != "$seed_b" ] || fail "both launches took the seed $seed_a"
[ "$opening_a" != "$opening_b" ] || fail "both launches opened alike: $opening_a"
echo "ok   two launches, two runs; each played again from its logged seed"
