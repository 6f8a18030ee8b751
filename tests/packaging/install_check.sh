#!/bin/sh
# Installs the build into a temporary prefix and checks what a player would get:
#   install_check.sh CMAKE BUILD_DIR WORK_DIR ICON_SIZE...
# The menu entry and the store listing pass their validators (each alone, and together with the
# icons as a software centre reads the tree), the icon is there at every size and scalable, the installed
# game plays 60 frames without a display, started from outside the source and build trees, and
# the installed promotion service finds the catalogue and icons installed beside it.
set -eu
cmake=$1 build=$2 work=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
root="$work/root"
prefix="$root/usr"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

fail() {
    echo "install_check: $*" >&2
    exit 1
}

for program in games/velorix bin/velorix-sim sbin/velorix-promo; do
    [ -x "$prefix/$program" ] || fail "$program is not installed"
done
desktop-file-validate "$prefix/share/applications/com.velorix.game.desktop"
appstreamcli validate --pedantic --no-net "$prefix/share/metainfo/com.velorix.game.metainfo.xml"
appstreamcli validate-tree --no-net "$root"

# A PNG's width and height are the two big-endian words after its IHDR tag.
for size in "$@"; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/com.velorix.game.png"
    [ -f "$icon" ] || fail "no icon at ${size}x${size}"
    dims=$(od -An -tu1 -j16 -N8 "$icon" | awk '{ print $1*16777216 + $2*65536 + $3*256 + $4 "x" $5*16777216 + $6*65536 + $7*256 + $8 }')
    [ "$dims" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $dims"
done

svg="$prefix/share/icons/hicolor/scalable/apps/com.velorix.game.svg"
grep -q '<svg xmlns="http://www.w3.org/2000/svg"' "$svg" || fail "no scalable icon"

cd "$work"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
"$prefix/bin/velorix-sim" --version
"$here/../../scripts/headless-game" "$prefix/games/velorix" --data-dir "$work/player" --mute --frames 60
[ -f "$work/player/prefs.sqlite" ] || fail "the installed game kept no progress in its data folder"

# The installed promotion service serves the catalogue and icons installed beside it.
promo_data="$prefix/share/velorix-promo"
[ -f "$promo_data/catalogue.json" ] || fail "no promotion catalogue in share/velorix-promo"
[ -n "$(ls "$promo_data/icons")" ] || fail "no promotion icons in share/velorix-promo"
. "$here/../../scripts/local-promo.sh"
trap stop_local_promo EXIT
start_local_promo "$prefix/sbin/velorix-promo"
found=$(sed -n 's/^velorix-promo: catalogue //p' "$promo_log")
expected="$promo_data/catalogue.json, icons $promo_data/icons"
[ "$found" = "$expected" ] || { cat "$promo_log"; fail "velorix-promo did not read its installed data"; }
echo "install_check: the installed tree under $prefix is complete and the game runs"
