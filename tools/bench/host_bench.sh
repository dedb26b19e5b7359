#!/usr/bin/env bash
# The player hosting the engine (VelorPlayer) against the engine front end
# (VelorZorvi): time to the first picture and CPU while a 1080p30 clip plays
# (build/bench/host_bench), on a private display and sound server; and both
# idle beside mpv. VELOR_BIN_DIR=<folder> runs another build's programs.
# usage: tools/bench/host_bench.sh [runs] [first|timeline]   (build first;
# "first": only the times to the first picture; "timeline": those and the
# steps of each start on the way to it)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=$(mktemp -d "${TMPDIR:-/tmp}/velor-host.XXXXXX")
trap '"$root/tools/testenv/stop.sh" "$dir"; rm -rf "$dir"' EXIT
ffmpeg -nostdin -v error -y -f lavfi -i "color=c=0x808080:s=640x360:r=30:d=10" \
  -f lavfi -i sine=frequency=1000:sample_rate=48000 -t 10 -c:v libx264 -preset veryfast -pix_fmt yuv420p \
  -c:a aac -metadata title=grey "$dir/grey.mp4"
ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=30 \
  -f lavfi -i sine=frequency=1000:sample_rate=48000 -t 20 -c:v libx264 -preset veryfast -pix_fmt yuv420p \
  -c:a aac -b:a 128k -metadata title=1080p30 "$dir/1080p30.mp4"
eval "$("$root/tools/testenv/start-xvfb.sh" "$dir/x")"
eval "$("$root/tools/testenv/start-pulse-null.sh" "$dir/pulse")"
export DISPLAY PULSE_SERVER VELOR_AUDIO_SINK=pulse
# The instance lock and the hand-over windows are this run's own, not those of
# a player started elsewhere on the machine.
mkdir -m 700 "$dir/runtime"
export HOME="$dir" XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" VELOR_REGISTRY_DIR="$dir/registry"
export XDG_RUNTIME_DIR="$dir/runtime"
# A desktop session has its session bus: without one, the Qt library forks a
# helper (dbus-launch) at the player's start to look for one, which no user's
# desktop pays.
eval "$("$root/tools/testenv/start-dbus.sh" "$dir/dbus")"
export DBUS_SESSION_BUS_ADDRESS
# No network: the report thread's services are a closed local port.
export VELOR_STATISTICS_HOST=127.0.0.1:9 VELOR_AREA_HOST=127.0.0.1:9 VELOR_UPGRADE_HOST=127.0.0.1:9
command -v mpv >/dev/null || python3 -c "import sys; sys.path.insert(0, \"$root/tools/bench\"); import bench_common; bench_common.need_mpv()"
"$root/build/bench/host_bench" "$dir/grey.mp4" "$dir/1080p30.mp4" "${1:-5}" ${2:+"$2"}
