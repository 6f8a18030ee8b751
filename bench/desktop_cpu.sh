#!/usr/bin/env bash
# CPU use of the desktop game as a player leaves it running, in a window of a virtual X server
# at 540 x 960 with its GL driver (under Xvfb: Mesa's software renderer, with the threads the
# game asks for on a 1280 x 1024 screen, or LP_NUM_THREADS): the idle home screen, a run the game plays by itself, a run paused, and
# the home screen with its window unmapped. Each case is a fresh game with a throw-away data
# folder; after its warm-up, the process's user and system time (every thread's) over the
# measuring span, as a share of one core.
# Usage: bench/desktop_cpu.sh [path/to/velorix] [seconds to measure, default 15]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
velorix=${1:-$root/build/release/src/velorix}
span=${2:-15}
[ -x "$velorix" ] || { echo "no game at $velorix (scripts/build release)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One case inside the virtual X server: NAME WARMUP HIDE [game options...]. Prints the share.
cat > "$work/case.sh" <<'EOF'
set -eu
name=$1 warmup=$2 hide=$3 velorix=$4 work=$5 span=$6
shift 6
data=$(mktemp -d "$work/data.XXXX")
SDL_AUDIODRIVER=dummy "$velorix" --data-dir "$data" --mute --seed 1 --size 540x960 "$@" > "$data/out.txt" 2>&1 &
pid=$!
if [ "$hide" = yes ]; then
    sleep "$warmup"
    # Unmapped as a window manager hides a minimised window: the game sees its window hidden.
    id=$(xwininfo -root -tree | awk '/"Velorix"/ { print $1; exit }')
    python3 -c 'import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
d = x.XOpenDisplay(None)
x.XUnmapWindow(ctypes.c_void_p(d), ctypes.c_ulong(int(sys.argv[1], 16)))
x.XCloseDisplay(ctypes.c_void_p(d))' "$id"
    warmup=3
fi
sleep "$warmup"
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
before=$(ticks)
sleep "$span"
after=$(ticks)
kill "$pid"
wait "$pid" || true
awk -v n="$name" -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$span" \
    'BEGIN { printf "%-8s %4.0f %% CPU\n", n, 100 * t / hz / s }'
EOF

inside() { xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/case.sh" "$@"; }
renderer=$(SDL_AUDIODRIVER=dummy xvfb-run -a "$velorix" --data-dir "$work/probe" --mute --size 540x960 --frames 2 2>&1 |
           grep -oE "on [^ ].*" | head -1 || true)
echo "540x960 at the display's pace, $span s each, $(nproc) cores," \
     "llvmpipe threads: ${LP_NUM_THREADS:-as the game chooses}, GL ${renderer:-unknown}"
# The splash shows an interstitial that waits for the player: Escape closes it at 3 s (the
# autoplay closes it by itself), or it stays over the home screen. The splash is over by 8 s;
# a run started at 10 s is paused a second later.
closed=(--key escape@3)
inside home 12 no "$velorix" "$work" "$span" "${closed[@]}"
inside advert 12 no "$velorix" "$work" "$span"
inside run 15 no "$velorix" "$work" "$span" --autoplay
inside paused 14 no "$velorix" "$work" "$span" "${closed[@]}" --click StartButton@10 --key space@11
inside hidden 12 yes "$velorix" "$work" "$span" "${closed[@]}"
