#!/bin/sh
# Plays the desktop game without a display and checks what it drew:
#   screenshots.sh VELORIX SCREENSHOT_CHECK OUT_DIR
# The home screen after 10 s, and a run the game plays by itself for 20 s or a little more, up to
# a frame at which the ball rests on a side lane. Then a run started by hand at 10 s, once the
# splash and its interstitial are over, and played with keys and a swipe, and again with a
# gamepad: one screenshot after each input has taken effect. Then a run the game plays by itself
# whose first continue offer takes the free video: watched to its end and closed 3 s later, the
# run resumes where it was.
set -eu
velorix=$1
check=$2
out=$3
rm -rf "$out"
mkdir -p "$out"

# The GL driver keeps a few allocations of its own until exit, which a sanitised build would
# report as leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
headless="$(dirname "$0")/../../../scripts/headless-game"
VX_HEADLESS_DRIVER=$("$headless" --driver "$velorix")
export VX_HEADLESS_DRIVER
game() { "$headless" "$velorix" "$@"; }

# A data folder that cannot be written (a file stands in its way): the game plays without
# saving, says so once, and logs to standard error alone.
echo "not a folder" > "$out/blocked"
game --data-dir "$out/blocked/data" --mute --seed 1 --size 540x960 --frames 60 2> "$out/blocked.txt"
grep -q "progress will not be kept this time" "$out/blocked.txt"

home_frames=600
run_frames=$("$check" --resting-frame 1200)
game --data-dir "$out/home-data" --mute --seed 1 --size 540x960 --frames $home_frames --screenshot "$out/home.png"
game --data-dir "$out/run-data" --mute --seed 1 --size 540x960 --autoplay --frames $run_frames --screenshot "$out/run.png"
"$check" "$out/home.png" $home_frames "$out/run.png" $run_frames

# Landscape, a taller phone and a narrow tall window: the whole interface, the backdrop behind it.
for size in 1280x720 720x1280 400x900; do
    game --data-dir "$out/$size-data" --mute --seed 1 --size $size --frames $home_frames --screenshot "$out/home-$size.png"
    "$check" --shape "$out/home-$size.png" $home_frames
done
# A remembered size larger than the display opens shrunk to fit it, in its shape.
mkdir -p "$out/huge-data"
echo "8000 6000" > "$out/huge-data/window.txt"
game --data-dir "$out/huge-data" --mute --seed 1 --frames 2 --screenshot "$out/huge.png"
# The PNG header holds the width and height as big-endian 32-bit numbers at byte 16.
set -- $(od -An -tu1 -j16 -N8 "$out/huge.png")
width=$(( ($1 << 24) | ($2 << 16) | ($3 << 8) | $4 )) height=$(( ($5 << 24) | ($6 << 16) | ($7 << 8) | $8 ))
if [ $width -ge 8000 ] || [ $height -ge 6000 ] || [ $(( width * 6000 - height * 8000 )) -gt 8000 ] ||
   [ $(( height * 8000 - width * 6000 )) -gt 8000 ]; then
    echo "FAIL a remembered 8000 x 6000 opens at $width x $height"
    exit 1
fi
echo "ok   a remembered 8000 x 6000 opens at $width x $height"

# The same run twice: with keys and a swipe, then with a gamepad plugged in as SDL's virtual
# joystick (the D-pad, the stick, Start and B).
played() {
    input=$1 prefix=$2
    shots=""
    for shot in left:657 middle:687 paused:705 exit:735; do
        name=$prefix${shot%:*} frames=${shot#*:}
        game --data-dir "$out/$name-data" --mute --seed 1 --size 540x960 $input --frames "$frames" --screenshot "$out/$name.png"
        shots="$shots $out/$name.png $frames"
    done
    "$check" --input "$input" $shots
}
played "--click StartButton@10 --key left@10.5 --swipe right@11 --key space@11.5 --key escape@12" ""
played "--click StartButton@10 --pad dpleft@10.5 --pad stick-right@11 --pad start@11.5 --pad b@12" pad-

offer=$("$check" --offer-frame)
click=$((offer + 12))
input="--click VideoButton@$(awk "BEGIN { print ($click - 0.5) / 60 }")"
# Shown the frame after the tap, paid 5 s later and closed 3 s after that; the shot a tenth of a
# second after the close.
frames=$((click + 60 * 8 + 8))
game --data-dir "$out/video-data" --mute --seed 1 --size 540x960 --autoplay $input --frames $frames --screenshot "$out/video.png"
"$check" --video "$input" $click "$out/video.png" $frames
