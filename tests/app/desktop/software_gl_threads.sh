#!/bin/sh
# On Mesa's software renderer the game asks for one drawing thread per 540 x 960 of its largest
# display (a 1920 x 1080 screen: 4), no more than the cores; a player's own LP_NUM_THREADS stands.
#   software_gl_threads.sh VELORIX OUT_DIR
set -eu
velorix=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export SDL_AUDIODRIVER=dummy

# The drawing threads of the game started with these settings, counted once its window is up and
# the driver's threads have named themselves (each does as it starts, which under load can lag
# the window): the count once it is EXPECTED, or as it stands after 30 s. The game always ends.
cat > "$out/count.sh" <<'INNER'
set -eu
velorix=$1 out=$2 expected=$3
"$velorix" --data-dir "$out/data" --mute --fps 10 > "$out/game.txt" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true' EXIT
count() { cat /proc/$pid/task/*/comm 2>/dev/null | grep -c '^llvmpipe' || true; }
# Only whole lines: the renderer's line can be read half written.
whole_lines() { head -n "$(wc -l < "$out/game.txt")" "$out/game.txt"; }
tries=0
until whole_lines | grep -q " on "; do
    tries=$((tries + 1))
    [ $tries -lt 300 ] || { echo "the game never opened its window" >&2; cat "$out/game.txt" >&2; exit 1; }
    sleep 0.1
done
whole_lines | grep -q " on llvmpipe" || { echo "not Mesa's software renderer:" >&2; cat "$out/game.txt" >&2; exit 1; }
tries=0
until [ "$(count)" -eq "$expected" ] || [ $tries -ge 300 ]; do
    tries=$((tries + 1))
    sleep 0.1
done
count
INNER
threads() { xvfb-run -a -s "-screen 0 1920x1080x24" sh "$out/count.sh" "$velorix" "$out" "$1"; }

cores=$(getconf _NPROCESSORS_ONLN)  # as the game and the driver count them, whatever the affinity
expected=$((cores > 4 ? 4 : cores))
chosen=$(threads $expected)
[ "$chosen" -eq "$expected" ] || { echo "$chosen drawing threads on $cores cores, expected $expected"; exit 1; }
own=$(LP_NUM_THREADS=3 threads 3)
[ "$own" -eq 3 ] || { echo "the player's LP_NUM_THREADS=3 gave $own drawing threads"; exit 1; }
echo "ok: $chosen drawing threads on $cores cores; 3 when the player asks"
