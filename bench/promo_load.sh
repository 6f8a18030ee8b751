#!/bin/sh
# Load test of velorix-promo on loopback, bounded in count and time (bench/promo_load.cpp says
# what each part does): REQUESTS requests (default 20000) from CLIENTS kept-alive clients
# (default 50), then 300 slow clients, 200 idle ones, a burst of 200 and one huge head, each
# beside a good client. Prints the figures and the service's peak resident memory. When nginx
# is installed, the same parts run against it, serving the same answer and icon as static
# files on another loopback port, side by side. Not part of ctest.
# Usage: bench/promo_load.sh [BUILD_DIR=build/release] [REQUESTS] [CLIENTS]
# (VELORIX_PROMO=FILE measures another velorix-promo binary, an older one for instance.)
set -eu
build=${1:-build/release}
requests=${2:-20000}
clients=${3:-50}
promo=${VELORIX_PROMO:-$build/src/velorix-promo}
work=$(mktemp -d)
promo_pid="" nginx_pid=""
trap 'kill $promo_pid $nginx_pid 2>/dev/null || true; rm -rf "$work"' EXIT

"$promo" --port 0 >"$work/promo.log" &
promo_pid=$!
for _ in $(seq 100); do grep -q "listening on" "$work/promo.log" && break; sleep 0.05; done
port=$(sed -n 's/^velorix-promo: listening on http:\/\/127.0.0.1://p' "$work/promo.log")
status=0
echo "== velorix-promo on 127.0.0.1:$port"
"$build/bench/promo_load" 127.0.0.1 "$port" "$requests" "$clients" || status=$?
echo "velorix-promo peak memory: $(sed -n 's/^VmHWM:[[:space:]]*//p' /proc/$promo_pid/status)"

nginx=$(command -v nginx || ls /usr/sbin/nginx 2>/dev/null || true)
if [ -z "$nginx" ] || ! command -v curl >/dev/null; then
  echo "== nginx (or curl) is not installed: no side-by-side figures (apt-get install nginx-light curl)"
else
  # The same bytes velorix-promo answers, as static files; a POST is served the file too.
  mkdir -p "$work/nginx/icons"
  curl -sf -d appId=com.velorix.game "http://127.0.0.1:$port/iApp/AdService/getGameAd.php" >"$work/nginx/answer.json"
  curl -sf "http://127.0.0.1:$port/icons/orbithop" >"$work/nginx/icons/orbithop"
  chmod -R a+rX "$work"
  nport=$((port + 1))
  [ "$nport" -le 65535 ] || nport=$((port - 1))
  cat >"$work/nginx/nginx.conf" <<CONF
worker_processes auto;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 4096; }
http {
  access_log $work/nginx/access.log;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$nport;
    add_header Access-Control-Allow-Origin *;
    location = /iApp/AdService/getGameAd.php {
      default_type application/json;
      alias $work/nginx/answer.json;
      error_page 405 =200 \$uri;
    }
    location /icons/ { default_type image/png; alias $work/nginx/icons/; }
  }
}
CONF
  "$nginx" -c "$work/nginx/nginx.conf" -p "$work/nginx" -e "$work/nginx/error.log" &
  nginx_pid=$!
  for _ in $(seq 100); do curl -sf -o /dev/null "http://127.0.0.1:$nport/icons/orbithop" && break; sleep 0.05; done
  echo "== nginx $("$nginx" -v 2>&1 | sed 's/.*\///') on 127.0.0.1:$nport, $(grep -c ^processor /proc/cpuinfo) workers, the same answer as static files"
  "$build/bench/promo_load" 127.0.0.1 "$nport" "$requests" "$clients" || true
  kill -QUIT "$nginx_pid"
  wait "$nginx_pid" || true
  nginx_pid=""
fi

kill -TERM "$promo_pid"
wait "$promo_pid"
promo_pid=""
echo "velorix-promo request log lines: $(grep -c ' /iApp/\| /icons/' "$work/promo.log")"
exit $status
