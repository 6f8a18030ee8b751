#!/bin/sh
# Builds the Debian packages and checks them:
#   package_check.sh CPACK BUILD_DIR WORK_DIR VERSION
# Lists each package's files and computed dependencies with dpkg-deb and checks the essentials
# are there: the game alone in velorix (no console, no server, nor a dependency on them), the
# service with its catalogue and unit in velorix-promo, the console in velorix-tools; lintian
# reports no error or warning on any of them, and each program's manual page shows. The
# service unit's ExecStart line is run from the unpacked package (on a free port, as this
# machine need not run systemd) and must answer on loopback. As root on a throwaway machine
# (CI=true) it also installs the game with apt, checks nothing else came with it, plays the
# installed game without a display and removes the package again.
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
rm -rf "$work/_CPack_Packages"

# has PACKAGE PATH...: the package holds each path; lacks PACKAGE PATH...: none of them.
contents() { dpkg-deb --contents "$work/${1}_${version}_amd64.deb" | awk '{ print $6 }' | sed 's,^\./,/,'; }
has() {
    package=$1
    shift
    for path in "$@"; do
        contents "$package" | grep -qx "$path" || fail "$package lacks $path"
    done
}
lacks() {
    package=$1
    shift
    for path in "$@"; do
        ! contents "$package" | grep -q "$path" || fail "$package holds $path"
    done
}
field() { dpkg-deb --field "$work/${1}_${version}_amd64.deb" "$2"; }

for package in velorix velorix-promo velorix-tools; do
    [ -f "$work/${package}_${version}_amd64.deb" ] || fail "no ${package}_${version}_amd64.deb"
    echo "== $package: $(field "$package" Section), Depends: $(field "$package" Depends)"
    contents "$package"
    [ "$(field "$package" Version)" = "$version" ] || fail "$package's version is not $version"
    # Computed from the programs' libraries.
    field "$package" Depends | grep -q "libc6" || fail "$package's Depends lacks libc6"
done

has velorix /usr/games/velorix /usr/share/applications/com.velorix.game.desktop \
    /usr/share/metainfo/com.velorix.game.metainfo.xml /usr/share/icons/hicolor/512x512/apps/com.velorix.game.png
lacks velorix velorix-sim velorix-promo
for package in libsdl2-2.0-0 libsqlite3-0 fonts-dejavu-core xdg-utils libgtk-3-bin; do
    field velorix Depends | grep -q "$package" || fail "velorix's Depends lacks $package"
done
! field velorix Depends | grep -q "velorix-" || fail "velorix depends on another of its packages"
[ "$(field velorix Section)" = games ] || fail "velorix is not in section games"

unit=/usr/lib/systemd/system/velorix-promo.service
has velorix-promo /usr/sbin/velorix-promo /usr/share/velorix-promo/catalogue.json $unit
lacks velorix-promo /usr/games /usr/bin/ /usr/share/applications
has velorix-tools /usr/bin/velorix-sim
lacks velorix-tools /usr/games /usr/sbin /usr/share/applications
for package in velorix-promo velorix-tools; do
    [ "$(field "$package" Section)" != games ] || fail "$package is in section games"
done

# Debian's package checker: no error and no warning (info and pedantic tags are shown).
lintian --fail-on error,warning --display-info "$work"/*_"${version}"_amd64.deb ||
    fail "lintian reports errors or warnings"

root="$work/root"
for package in velorix velorix-promo velorix-tools; do
    dpkg-deb --extract "$work/${package}_${version}_amd64.deb" "$root"
    [ -f "$root/usr/share/doc/$package/copyright" ] || fail "$package has no copyright file"
done
# Each program's manual page, as man shows it.
for page in man6/velorix.6 man8/velorix-promo.8 man1/velorix-sim.1; do
    program=$(basename "$page" | sed 's/\.[0-9]$//')
    MANWIDTH=80 man -l "$root/usr/share/man/$page.gz" 2>&1 | tee "$work/$program.man" | grep -q "^NAME" ||
        fail "no manual page for $program"
    grep -q -- "--version" "$work/$program.man" || fail "the manual page of $program lacks its options"
done

# The service as its unit starts it, from the unpacked package.
grep -qx "DynamicUser=yes" "$root$unit" || fail "the unit does not run the service as a dynamic user"
exec_start=$(sed -n 's/^ExecStart=//p' "$root$unit")
case "$exec_start" in
*"--bind 127.0.0.1 "*) ;;
*) fail "the unit does not listen on loopback: $exec_start" ;;
esac
set -- $(echo "$exec_start" | sed 's/--port [0-9]*/--port 0/')
program=$1
shift
"$root$program" "$@" >"$work/promo.log" 2>&1 &
promo=$!
address=""
for _ in $(seq 100); do
    address=$(sed -n 's,^velorix-promo: listening on \(http://127\.0\.0\.1:[0-9]*\)$,\1,p' "$work/promo.log")
    [ -n "$address" ] && break
    sleep 0.05
done
answer=$(curl -sf --max-time 5 -d appId=com.velorix.game "$address/iApp/AdService/getGameAd.php" || true)
kill "$promo" 2>/dev/null || true
wait "$promo" || true
grep -q "catalogue $root/usr/share/velorix-promo/catalogue.json" "$work/promo.log" ||
    { cat "$work/promo.log"; fail "the packaged service did not read its packaged catalogue"; }
case "$answer" in
*'"list"'*) echo "package_check: the unit's command answered on $address" ;;
*) cat "$work/promo.log"; fail "the unit's command did not answer on loopback: '$answer'" ;;
esac

if [ "$(id -u)" -eq 0 ] && [ "${CI:-}" = "true" ]; then
    export DEBIAN_FRONTEND=noninteractive
    cd "$work"
    apt-get install -y -qq "./velorix_${version}_amd64.deb"
    status=0
    for package in velorix-promo velorix-tools; do
        ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || status=3
    done
    "$headless" /usr/games/velorix --data-dir "$work/player" --mute --frames 60 || status=$?
    apt-get remove -y -qq velorix
    [ "$status" -ne 3 ] || fail "installing velorix brought the console or the service with it"
    [ "$status" -eq 0 ] || fail "the installed game did not run"
    echo "package_check: installed with apt, ran without a display, removed"
fi
