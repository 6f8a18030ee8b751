#!/bin/sh
# Every screenshot the store listing names is one of the committed pictures:
#   screenshots_check.sh METAINFO SCREENSHOTS_DIR
set -eu
shots=$(sed -n 's,.*<image>.*/\([^/<]*\)</image>.*,\1,p' "$1")
[ -n "$shots" ] || { echo "the store listing names no screenshot"; exit 1; }
for shot in $shots; do
    [ -f "$2/$shot" ] || { echo "the store listing names $shot, which is not in $2"; exit 1; }
done
echo "screenshots_check: $(echo $shots) are all in $2"
