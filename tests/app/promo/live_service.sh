#!/bin/sh
# End to end on loopback: starts velorix-promo on a free port, runs a console script in
# velorix-sim against it (--promo-url, a fresh --data-dir), checks that every listed icon landed
# in the cache under its hidden name, and that the service stops cleanly on SIGTERM.
# Usage: live_service.sh VELORIX_PROMO VELORIX_SIM SCRIPT WORK_DIR
set -eu
promo=$1 sim=$2 script=$3 work=$4
rm -rf "$work"
mkdir -p "$work/data"

. "$(dirname "$0")/../../../scripts/local-promo.sh"
trap stop_local_promo EXIT
start_local_promo "$promo"
[ -n "$promo_url" ] || { echo "velorix-promo did not start"; exit 1; }

"$sim" --seed 1 --promo-url "$promo_url" --data-dir "$work/data" "$script"

for icon in prismdrift orbithop gemcascade tiletumble; do
  [ -f "$work/data/Crossvane/.$icon.png" ] || { echo "no cached icon .$icon.png"; ls -la "$work/data/Crossvane" || true; exit 1; }
done

kill -TERM "$promo_pid"
wait "$promo_pid" || { echo "velorix-promo did not stop cleanly"; cat "$promo_log"; exit 1; }
grep -q "^velorix-promo: stopped" "$promo_log"
grep -q "POST /iApp/AdService/getGameAd.php 200 .* appId=com.velorix.game" "$promo_log"
