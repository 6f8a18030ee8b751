# Sourced by the scripts that run the game or its tests beside a promotion service of their own
# (scripts/play, scripts/web, scripts/screenshots, the live and install tests):
#   start_local_promo BIN   starts that velorix-promo on a free loopback port and sets promo_url to
#                           its address (promo_pid, promo_log: its process and output), or leaves
#                           promo_url empty, with the service's output on stderr, when it did not start
#   stop_local_promo        stops it and removes its output
# The traps are the caller's: one that starts a service stops it on its way out, e.g.
#   trap stop_local_promo EXIT
start_local_promo() {
    promo_log=$(mktemp -t velorix-promo.XXXXXX)
    "$1" --bind 127.0.0.1 --port 0 >"$promo_log" 2>&1 &
    promo_pid=$!
    promo_url=""
    # Up once it has said what it serves, the line after its address.
    for _ in $(seq 100); do
        if grep -q "^velorix-promo: catalogue " "$promo_log"; then
            promo_url=$(sed -n 's/^velorix-promo: listening on //p' "$promo_log")
            return 0
        fi
        kill -0 "$promo_pid" 2>/dev/null || break
        sleep 0.05
    done
    cat "$promo_log" >&2
}

stop_local_promo() {
    [ -n "${promo_pid:-}" ] || return 0
    kill "$promo_pid" 2>/dev/null || true
    wait "$promo_pid" 2>/dev/null || true
    rm -f "$promo_log"
    promo_pid=""
}
