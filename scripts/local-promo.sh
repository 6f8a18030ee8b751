# Sourced by the scripts that run the game or its tests beside a promotion service of their own
# (scripts/play, scripts/web, the live tests): start_local_promo BIN starts that velorix-promo on a free loopback port and sets
# promo_url to its address, or leaves it empty (with the service's output on stderr) when it did
# not start. The service stops when the calling script exits.
start_local_promo() {
  promo_log=$(mktemp -t velorix-promo.XXXXXX)
  "$1" --bind 127.0.0.1 --port 0 >"$promo_log" 2>&1 &
  promo_pid=$!
  trap 'kill "$promo_pid" 2>/dev/null || true; wait "$promo_pid" 2>/dev/null || true; rm -f "$promo_log"' EXIT
  promo_url=""
  for _ in $(seq 100); do
    promo_url=$(sed -n 's/^velorix-promo: listening on //p' "$promo_log")
    [ -n "$promo_url" ] && return 0
    kill -0 "$promo_pid" 2>/dev/null || break
    sleep 0.05
  done
  cat "$promo_log" >&2
}
