#!/bin/sh
# Builds the Debian package and checks it:
#   package_check.sh CPACK BUILD_DIR WORK_DIR VERSION
# Lists its files and its computed dependencies with dpkg-deb and checks the essentials are
# there. As root on a throwaway machine (CI=true) it also installs the package with apt, plays
# the installed game without a display and removes the package again.
set -eu
cpack=$1 build=$2 work=$3 version=$4
headless="$(cd "$(dirname "$0")" && pwd)/../../scripts/headless-game"
rm -rf "$work"
mkdir -p "$work"
fail() {
    echo "package_check: $*" >&2
    exit 1
}

(cd "$build" && "$cpack" -G DEB -B "$work" >/dev/null)
deb="$work/velorix_${version}_amd64.deb"
[ -f "$deb" ] || fail "no $deb"

dpkg-deb --contents "$deb" | tee "$work/contents.txt"
for path in usr/bin/velorix usr/bin/velorix-sim usr/bin/velorix-promo usr/share/velorix/promo/catalogue.json \
            usr/share/applications/com.velorix.game.desktop \
            usr/share/metainfo/com.velorix.game.metainfo.xml \
            usr/share/icons/hicolor/512x512/apps/com.velorix.game.png; do
    grep -q " \./$path\$" "$work/contents.txt" || fail "the package lacks /$path"
done

depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
# Computed from the programs' libraries, beside the ones named by hand.
for package in libsdl2-2.0-0 libsqlite3-0 libc6 fonts-dejavu-core; do
    echo "$depends" | grep -q "$package" || fail "Depends lacks $package"
done

if [ "$(id -u)" -eq 0 ] && [ "${CI:-}" = "true" ]; then
    export DEBIAN_FRONTEND=noninteractive
    cd "$work"
    apt-get install -y -qq "./velorix_${version}_amd64.deb"
    status=0
    "$headless" /usr/bin/velorix --data-dir "$work/player" --mute --frames 60 || status=$?
    apt-get remove -y -qq velorix
    [ "$status" -eq 0 ] || fail "the installed game did not run"
    echo "package_check: installed with apt, ran without a display, removed"
fi
