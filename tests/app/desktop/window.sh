#!/bin/sh
# The desktop program's window. Without a display (started over SSH, say) the game says that it
# needs one and exits with status 1 before it makes anything: no data folder, nothing in the
# home folder. On a display its window carries the installed icon's picture.
#   window.sh VELORIX VELORIX_ICONS SCREENSHOT_CHECK OUT_DIR
set -eu
velorix=$1
icons=$2
check=$3
out=$4
rm -rf "$out"
mkdir -p "$out/home"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export SDL_AUDIODRIVER=dummy
fail() {
    echo "FAIL $*"
    exit 1
}

# A player's launch, with the system's data folder and then a chosen one; the time limit only
# ends a game that would wrongly play on.
for folder in "" "$out/data"; do
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER HOME="$out/home" XDG_DATA_HOME="$out/home/.local/share" \
        timeout 30 "$velorix" --mute ${folder:+--data-dir "$folder"} 2> "$out/no-display.txt" || status=$?
    [ $status -eq 1 ] || { cat "$out/no-display.txt"; fail "without a display: status $status"; }
    grep -q "Velorix needs a display to show its window, and none answered (DISPLAY: not set" "$out/no-display.txt" ||
        { cat "$out/no-display.txt"; fail "without a display: no message"; }
    [ -z "$(ls -A "$out/home")" ] || fail "without a display the game made $(find "$out/home" -mindepth 1 | head -n 3)"
    [ ! -e "$out/data" ] || fail "without a display the game made its data folder"
done
echo "ok   without a display: status 1, a message, nothing made"

# The icon as the window manager reads it, beside the installed icon of that size.
"$icons" "$out/icons" 128
cat > "$out/icon.sh" <<'INNER'
set -eu
velorix=$1 out=$2
"$velorix" --data-dir "$out/data" --mute --fps 10 > "$out/game.txt" 2>&1 &
pid=$!
tries=0
until xprop -name Velorix -notype -f _NET_WM_ICON 32c _NET_WM_ICON > "$out/icon.txt" 2>/dev/null &&
      grep -q "_NET_WM_ICON = " "$out/icon.txt"; do
    tries=$((tries + 1))
    [ $tries -lt 300 ] || { echo "the game's window never had an icon" >&2; cat "$out/game.txt" >&2; kill $pid; exit 1; }
    sleep 0.1
done
kill $pid
wait $pid || true
INNER
xvfb-run -a sh "$out/icon.sh" "$velorix" "$out"
"$check" --icon "$out/icon.txt" "$out/icons/128x128/apps/com.velorix.game.png"
