#!/bin/sh
# Load test of velorix-promo on loopback, bounded: REQUESTS requests (default 20000) from
# CLIENTS concurrent clients (default 50), then it stops by itself. Prints the load figures and
# the service's peak resident memory. Not part of ctest.
# Usage: bench/promo_load.sh [BUILD_DIR=build/release] [REQUESTS] [CLIENTS]
set -eu
build=${1:-build/release}
log=$(mktemp)
"$build/src/velorix-promo" --port 0 >"$log" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; rm -f "$log"' EXIT
for _ in $(seq 100); do grep -q "listening on" "$log" && break; sleep 0.05; done
port=$(sed -n 's/^velorix-promo: listening on http:\/\/127.0.0.1://p' "$log")
status=0
"$build/bench/promo_load" 127.0.0.1 "$port" "${2:-20000}" "${3:-50}" || status=$?
echo "velorix-promo peak memory: $(sed -n 's/^VmHWM:[[:space:]]*//p' /proc/$pid/status)"
kill -TERM "$pid"
wait "$pid"
trap 'rm -f "$log"' EXIT
echo "velorix-promo request log lines: $(grep -c ' /iApp/\| /icons/' "$log")"
exit $status
