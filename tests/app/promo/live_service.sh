#!/bin/sh
# End to end on loopback: starts velorix-promo on a free port, runs a console script in
# velorix-sim against it (--promo-url, a fresh --data-dir), checks that every listed icon landed
# in the cache under its hidden name, and that the service stops cleanly on SIGTERM.
# Usage: live_service.sh VELORIX_PROMO VELORIX_SIM SCRIPT WORK_DIR
set -eu
promo=$1 sim=$2 script=$3 work=$4
rm -rf "$work"
mkdir -p "$work/data"

"$promo" --port 0 >"$work/promo.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
url=""
for _ in $(seq 100); do
  url=$(sed -n 's/^velorix-promo: listening on //p' "$work/promo.log")
  [ -n "$url" ] && break
  sleep 0.05
done
[ -n "$url" ] || { echo "velorix-promo did not start:"; cat "$work/promo.log"; exit 1; }

"$sim" --seed 1 --promo-url "$url" --data-dir "$work/data" "$script"

for icon in prismdrift orbithop gemcascade tiletumble; do
  [ -f "$work/data/Crossvane/.$icon.png" ] || { echo "no cached icon .$icon.png"; ls -la "$work/data/Crossvane" || true; exit 1; }
done

kill -TERM "$pid"
wait "$pid" || { echo "velorix-promo did not stop cleanly"; cat "$work/promo.log"; exit 1; }
trap - EXIT
grep -q "^velorix-promo: stopped" "$work/promo.log"
grep -q "POST /iApp/AdService/getGameAd.php 200 .* appId=com.velorix.game" "$work/promo.log"
