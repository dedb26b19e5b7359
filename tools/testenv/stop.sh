#!/bin/sh
# usage: stop.sh <folder>  -- ends whatever start-xvfb.sh / start-pulse-null.sh / start-dbus.sh started there.
dir=${1:?usage: stop.sh <folder>}
for f in "$dir/pulse/keepalive.pid" "$dir/pulse/run/pulse/pid" "$dir/x/xvfb.pid" "$dir/dbus/dbus.pid"; do
  [ -f "$f" ] && kill "$(cat "$f")" 2>/dev/null
done
exit 0
