#!/bin/sh
# Two copies of the desktop game on one data folder: the second says that the game is already
# running and exits, in a box that fits the screen; with --no-save it plays on the saved data and
# writes nothing.
#   second_copy.sh VELORIX OUT_DIR
set -eu
velorix=$1
out=$2
rm -rf "$out"
mkdir -p "$out/data"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export SDL_AUDIODRIVER=dummy
unset DISPLAY  # no message box to wait on
headless="$(dirname "$0")/../../../scripts/headless-game"
VX_HEADLESS_DRIVER=$("$headless" --driver "$velorix")
export VX_HEADLESS_DRIVER
game() { "$headless" "$velorix" --data-dir "$out/data" --mute "$@"; }

game --frames 30
rm "$out/data/velorix.log"  # the first copy makes it anew once it holds the folder
"$headless" "$velorix" --data-dir "$out/data" --mute --fps 30 2> "$out/first.txt" &
first=$!
trap 'kill $first 2>/dev/null || true' EXIT
tries=0
until [ -e "$out/data/velorix.log" ]; do
    tries=$((tries + 1))
    [ $tries -lt 300 ] || { echo "the first copy never took the folder"; cat "$out/first.txt"; exit 1; }
    sleep 0.1
done

status=0
game --frames 30 2> "$out/second.txt" || status=$?
[ $status -eq 1 ] || { echo "second copy: status $status"; cat "$out/second.txt"; exit 1; }
grep -q "Velorix is already running with the data folder" "$out/second.txt"
kill $first
wait $first 2>/dev/null || true

# While the folder is held (here by this script, which writes nothing), --no-save plays and leaves
# the saved data as it was. (Reading the store may add SQLite's empty -wal and -shm files, as the
# running copy has them anyway.)
exec 9>>"$out/data/velorix.lock"
flock -n 9

# The refused copy's box on a 1280 x 720 screen: its text wrapped, the whole box on the screen.
cat > "$out/box.sh" <<'INNER'
set -eu
velorix=$1 out=$2
"$velorix" --data-dir "$out/data" --mute 2> "$out/boxed.txt" &
pid=$!
tries=0
until xwininfo -name Velorix > "$out/box.txt" 2>/dev/null && grep -q "Map State: IsViewable" "$out/box.txt"; do
    tries=$((tries + 1))
    [ $tries -lt 300 ] || { echo "the refused copy showed no box" >&2; cat "$out/boxed.txt" >&2; kill -KILL $pid; exit 1; }
    sleep 0.1
done
# SDL turns a TERM signal into a quit event, which the box does not read.
kill -KILL $pid
wait $pid || true
INNER
xvfb-run -a -s "-screen 0 1280x720x24" sh "$out/box.sh" "$velorix" "$out"
left=$(sed -n 's/.*Absolute upper-left X: *//p' "$out/box.txt")
width=$(sed -n 's/.*Width: *//p' "$out/box.txt")
[ "$left" -ge 0 ] && [ $((left + width)) -le 1280 ] ||
    { echo "the box, $width pixels wide from x $left, leaves the 1280-pixel screen"; exit 1; }
echo "ok   the refused copy's box: $width pixels wide from x $left on a 1280-pixel screen"
saved() {
    for f in "$out/data"/*; do
        case $f in *-wal | *-shm) ;; *) stat -c '%n %s %y' "$f" ;; esac
    done
}
before=$(saved)
game --no-save --frames 30 2> "$out/unsaved.txt"
grep -q "is only read; nothing is saved this run" "$out/unsaved.txt"
after=$(saved)
[ "$before" = "$after" ] || { echo "the unsaved copy changed the folder:"; echo "$before"; echo "$after"; exit 1; }
