#!/bin/sh
# Fails on any quoted include that climbs out of its folder with "..": it would reach a header
# through the source tree and go round the layers' include roots.
cd "$1" || exit 2
if grep -rnE --include='*.h' --include='*.cpp' '#[[:space:]]*include[[:space:]]*"[^"]*\.\./' src tests bench; then
  echo "relative includes above escape their layer: write them from src/" >&2
  exit 1
fi
