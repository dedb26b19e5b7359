#!/usr/bin/env bash
# The player's main window with its floating layer's bars up over a playing
# 1080p30 clip against the engine front end alone (build/bench/layer_bench),
# on a private display and sound server: CPU per media second and dropped
# pictures.
# usage: tools/bench/layer_bench.sh [runs]   (build first)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=$(mktemp -d "${TMPDIR:-/tmp}/velor-layer.XXXXXX")
trap '"$root/tools/testenv/stop.sh" "$dir"; rm -rf "$dir"' EXIT
ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=30 \
  -f lavfi -i sine=frequency=1000:sample_rate=48000 -t 30 -c:v libx264 -preset veryfast -pix_fmt yuv420p \
  -c:a aac -b:a 128k -metadata title=1080p30 "$dir/1080p30.mp4"
eval "$("$root/tools/testenv/start-xvfb.sh" "$dir/x")"
eval "$("$root/tools/testenv/start-pulse-null.sh" "$dir/pulse")"
export DISPLAY PULSE_SERVER VELOR_AUDIO_SINK=pulse
export HOME="$dir" XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" VELOR_REGISTRY_DIR="$dir/registry"
# No network: the report thread's services are a closed local port.
export VELOR_STATISTICS_HOST=127.0.0.1:9 VELOR_AREA_HOST=127.0.0.1:9 VELOR_UPGRADE_HOST=127.0.0.1:9
"$root/build/bench/layer_bench" "$dir/1080p30.mp4" "${1:-3}"
