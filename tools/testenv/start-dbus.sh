#!/bin/sh
# usage: eval "$(start-dbus.sh <folder>)"
# A private session bus, as every desktop session has one, for a benchmark
# that times the player as a user's desktop starts it; it starts no services.
# Without a bus the D-Bus library behind Qt forks a helper (dbus-launch) at the
# player's start to look for one, which no user's desktop pays.
set -eu
dir=${1:?usage: start-dbus.sh <folder>}
mkdir -p "$dir"
cat >"$dir/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:path=$dir/bus</listen>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
EOF
address=$(dbus-daemon --config-file="$dir/bus.conf" --fork --print-address=1 --print-pid=3 3>"$dir/dbus.pid")
echo "export DBUS_SESSION_BUS_ADDRESS='$address'"
