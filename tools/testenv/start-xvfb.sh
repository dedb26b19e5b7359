#!/bin/sh
# usage: eval "$(start-xvfb.sh <folder>)"  -- a private X display for tests.
set -eu
dir=${1:?usage: start-xvfb.sh <folder>}
mkdir -p "$dir"
exec 3>"$dir/display"
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp -noreset >"$dir/xvfb.log" 2>&1 </dev/null &
echo $! > "$dir/xvfb.pid"
i=0
until [ -s "$dir/display" ]; do
  i=$((i+1)); [ "$i" -gt 100 ] && { cat "$dir/xvfb.log" >&2; exit 1; }; sleep 0.05
done
echo "export DISPLAY=:$(head -n1 "$dir/display")"
