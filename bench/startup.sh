#!/usr/bin/env bash
# The desktop game's start against a plain GL program that shows one textured quad
# (bench/one_quad.cpp), in one virtual X server at 540 x 960 with its GL driver (under Xvfb:
# Mesa's software renderer, both with the same LP_NUM_THREADS): the CPU time (every thread's)
# and the wall time from launch to the first frame shown, as each program reports it, the median
# of RUNS launches of each, taken in turns. Twice: as on a first launch, with an empty shader
# cache of the driver's, and as on the launches after it, with the cache the first one left.
# The game plays as a player starts it (real time, sound on SDL's dummy driver, a fresh data
# folder each launch) and is closed once it has reported. Then, where perf is installed, the
# game's own share of one start: the CPU time of the samples that are not in the GL driver (its
# libraries, its compiled code, its threads), from launch to the end of a one-frame run.
# Usage: bench/startup.sh [path/to/velorix] [RUNS, default 9]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
velorix=${1:-$root/build/release/src/velorix}
runs=${2:-9}
quad=$(dirname "$velorix")/../bench/one_quad
[ -x "$velorix" ] || { echo "no game at $velorix (scripts/build release)" >&2; exit 2; }
[ -x "$quad" ] || { echo "no one_quad beside it at $quad (scripts/build release)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/inside.sh" <<'EOF'
set -eu
velorix=$1 quad=$2 runs=$3 work=$4
# The threads the game would pick for a 1280 x 1024 screen, given to both.
export LP_NUM_THREADS=${LP_NUM_THREADS:-3} SDL_AUDIODRIVER=dummy

# One launch of the game: until it reports its first frame, then closed.
game() {
    local data log pid
    data=$(mktemp -d "$work/data.XXXX")
    log="$data/out.txt"
    "$velorix" --data-dir "$data" --seed 1 --size 540x960 > "$log" 2>&1 &
    pid=$!
    for _ in $(seq 400); do grep -q "first frame shown" "$log" && break; sleep 0.025; done
    kill "$pid" 2>/dev/null || true
    wait "$pid" || true
    grep -o "first frame shown.*" "$log" || echo "no first frame"
}

# CASE CACHE: RUNS launches of each, in turns; CACHE empty or warm (one launch of each before).
measure() {
    local name=$1 cache=$2 i
    mkdir -p "$work/$name-game" "$work/$name-quad"
    if [ "$cache" = warm ]; then
        MESA_SHADER_CACHE_DIR="$work/$name-game" game > /dev/null
        MESA_SHADER_CACHE_DIR="$work/$name-quad" "$quad" > /dev/null
    fi
    for i in $(seq "$runs"); do
        [ "$cache" = empty ] && rm -rf "$work/$name-game"/* "$work/$name-quad"/*
        MESA_SHADER_CACHE_DIR="$work/$name-game" game >> "$work/$name.game"
        MESA_SHADER_CACHE_DIR="$work/$name-quad" "$quad" >> "$work/$name.quad"
    done
    median() { awk -v f="$1" '{ print $f }' "$2" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
    local gameCpu quadCpu gameWall quadWall
    gameCpu=$(median 8 "$work/$name.game") quadCpu=$(median 8 "$work/$name.quad")
    gameWall=$(median 4 "$work/$name.game") quadWall=$(median 4 "$work/$name.quad")
    awk -v n="$name" -v g="$gameCpu" -v q="$quadCpu" -v gw="$gameWall" -v qw="$quadWall" 'BEGIN {
        printf "%-15s game %4.0f ms CPU (%4.0f ms wall), one quad %4.0f ms CPU (%4.0f ms wall): CPU ratio %.2f\n",
               n, g, gw, q, qw, (q > 0 ? g / q : 0) }'
}

echo "start to first frame at 540x960, median of $runs launches, LP_NUM_THREADS=$LP_NUM_THREADS," \
     "$(glxinfo -B 2>/dev/null | sed -n 's/^OpenGL renderer string: //p' || true)"
measure "first launch" empty
measure "later launches" warm
EOF
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/inside.sh" "$velorix" "$quad" "$runs" "$work"

command -v perf > /dev/null || { echo "perf is not installed: no figure of the game's own share"; exit 0; }
# One run of one frame, sampled with call stacks: a sample counts as the driver's when a frame
# of its stack lies in the GL driver's libraries or its compiled code, or its thread is one of
# the driver's; the rest is the game's, the loading of its libraries and its exit included.
mkdir -p "$work/profile"
cat > "$work/profile.sh" <<'EOF'
set -eu
export LP_NUM_THREADS=${LP_NUM_THREADS:-3} SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DIR=$3/cache
for pass in warm measured; do
    rm -rf "$3/data"
    perf record -q -F 1000 --call-graph dwarf,16384 -o "$3/$pass.data" \
        "$1" --data-dir "$3/data" --seed 1 --size 540x960 --frames 1 > /dev/null 2>&1
done
EOF
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/profile.sh" "$velorix" "$work" "$work/profile"
perf script -i "$work/profile/measured.data" -F comm,period,ip,dso 2> /dev/null | awk '
    function flush() { if (samples++) { if (driver) d += period; else g += period } driver = 0 }
    /^[^ \t]/ { flush(); period = $NF; driver = $1 ~ /^llvmpipe/; next }
    /swrast_dri|libgallium|libLLVM|JIT|libGLX_mesa|libglapi|libGLdispatch/ { driver = 1 }
    END { flush(); printf "the game'"'"'s own share of a start, later launch: %.0f ms CPU (the GL driver %.0f ms)\n", g / 1e6, d / 1e6 }'
