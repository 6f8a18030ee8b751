#!/bin/sh
# Two copies of the desktop game on one data folder: the second says that the game is already
# running and exits; with --no-save it plays on the saved data and writes nothing.
#   second_copy.sh VELORIX OUT_DIR
set -eu
velorix=$1
out=$2
rm -rf "$out"
mkdir -p "$out/data"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export SDL_AUDIODRIVER=dummy
unset DISPLAY  # no message box to wait on
game() {
    SDL_VIDEODRIVER=offscreen "$velorix" --data-dir "$out/data" --mute "$@" ||
        xvfb-run -a "$velorix" --data-dir "$out/data" --mute "$@"
}

game --frames 30
rm "$out/data/velorix.log"  # the first copy makes it anew once it holds the folder
SDL_VIDEODRIVER=offscreen "$velorix" --data-dir "$out/data" --mute --fps 30 2> "$out/first.txt" &
first=$!
trap 'kill $first 2>/dev/null || true' EXIT
tries=0
until [ -e "$out/data/velorix.log" ]; do
    tries=$((tries + 1))
    [ $tries -lt 300 ] || { echo "the first copy never took the folder"; cat "$out/first.txt"; exit 1; }
    sleep 0.1
done

# On the first copy's driver, without game's fallback, which would start a third copy when this
# one rightly fails.
status=0
SDL_VIDEODRIVER=offscreen "$velorix" --data-dir "$out/data" --mute --frames 30 2> "$out/second.txt" || status=$?
[ $status -eq 1 ] || { echo "second copy: status $status"; cat "$out/second.txt"; exit 1; }
grep -q "Velorix is already running with the data folder" "$out/second.txt"
kill $first
wait $first 2>/dev/null || true

# While the folder is held (here by this script, which writes nothing), --no-save plays and leaves
# the saved data as it was. (Reading the store may add SQLite's empty -wal and -shm files, as the
# running copy has them anyway.)
exec 9>>"$out/data/velorix.lock"
flock -n 9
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
