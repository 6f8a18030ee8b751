#!/bin/sh
# The web build on a phone, measured in Debian's chromium: the bytes of a first visit, the longest
# main-thread task of the start (three fresh browsers, at a device pixel ratio of 3), frames a
# second of a run at DPR 3 against an empty WebGL2 page, and Lighthouse's mobile audit (two runs:
# Performance, Accessibility, Best Practices and PWA, with the timings behind Performance).
# Lighthouse 11 is the last to audit a PWA; it is installed from npm into build/lighthouse on
# the first run. Not part of ctest: its figures depend on the machine.
#   bench/web_phone.sh [SITE=build/web/site]   (scripts/web setup and build first)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
site=${1:-$root/build/web/site}
lighthouse=$root/build/lighthouse
if [ ! -x "$lighthouse/node_modules/.bin/lighthouse" ]; then
  mkdir -p "$lighthouse"
  [ -f "$lighthouse/package.json" ] || echo '{ "private": true }' >"$lighthouse/package.json"
  (cd "$lighthouse" && npm install --no-audit --no-fund --silent -E lighthouse@11.7.1)
fi
exec node "$root/bench/web_phone.mjs" "$site" "$lighthouse/node_modules/.bin/lighthouse"
