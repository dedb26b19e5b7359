#!/usr/bin/env bash
# Start latency, seek latency and idle CPU of VelorZorvi beside ffplay
# (build/bench/latency_bench) on a private display and sound server.
# usage: tools/bench/latency_bench.sh [runs]   (build first)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=$(mktemp -d "${TMPDIR:-/tmp}/velor-latency.XXXXXX")
trap '"$root/tools/testenv/stop.sh" "$dir"; rm -rf "$dir"' EXIT
# Grey for 10 s, then white; a key frame every half second so that a seek
# lands where it was aimed.
ffmpeg -nostdin -v error -y -f lavfi -i "color=c=0x808080:s=640x360:r=30:d=30,drawbox=w=iw:h=ih:color=white:t=fill:enable='gte(t,10)'" \
  -f lavfi -i sine=frequency=1000:sample_rate=48000 -t 30 -c:v libx264 -preset veryfast -g 15 -pix_fmt yuv420p \
  -c:a aac -metadata title=latency "$dir/clip.mp4"
eval "$("$root/tools/testenv/start-xvfb.sh" "$dir/x")"
eval "$("$root/tools/testenv/start-pulse-null.sh" "$dir/pulse")"
export DISPLAY PULSE_SERVER VELOR_AUDIO_SINK=pulse SDL_AUDIODRIVER=pulseaudio SDL_RENDER_DRIVER=software
export HOME="$dir" XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data"
"$root/build/bench/latency_bench" "$dir/clip.mp4" "${1:-5}"
