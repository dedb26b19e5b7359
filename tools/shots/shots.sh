#!/usr/bin/env bash
# usage: tools/shots/shots.sh [SCENE...]
# Draws the player's windows in their states into build/shots/ (all scenes
# when none is named; tools/shots/scenes.cpp lists them) on a private X
# display with a window manager, playing a generated clip. Prints what each
# picture shows.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
[ -x build/bin/velor_shots ] || tools/setup/build.sh >/dev/null

env_dir=$(mktemp -d "${TMPDIR:-/tmp}/velor-shots.XXXXXX")
wm_pid=
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  tools/testenv/stop.sh "$env_dir"
  rm -rf "$env_dir"
}
trap cleanup EXIT INT TERM

eval "$(tools/testenv/start-xvfb.sh "$env_dir/x")"
export DISPLAY
# A window manager, as on a desktop (full screen, stacking), when installed.
if command -v openbox >/dev/null; then
  openbox --sm-disable --config-file /dev/null >"$env_dir/openbox.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
fi

mkdir -p "$env_dir/home/data" "$env_dir/home/config" "$env_dir/clips"
export HOME="$env_dir/home" XDG_DATA_HOME="$env_dir/home/data" XDG_CONFIG_HOME="$env_dir/home/config"
export VELOR_AUDIO_SINK=null VELOR_REGISTRY_DIR="$env_dir/registry"
# No network: the report thread's services are a closed local port.
export VELOR_STATISTICS_HOST=127.0.0.1:9 VELOR_AREA_HOST=127.0.0.1:9 VELOR_UPGRADE_HOST=127.0.0.1:9
clip="$env_dir/clips/clip.mp4"
ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720:rate=30 -f lavfi -i sine=frequency=1000 \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -t 60 -metadata title=shots "$clip"

mkdir -p build/shots
# The engine's own log lines go elsewhere; keep the list of pictures.
if ! build/bin/velor_shots build/shots "$clip" "$@" >"$env_dir/shots.out" 2>"$env_dir/shots.log"; then
  tail -30 "$env_dir/shots.log" >&2
  exit 1
fi
grep -E '^[a-z_]+\.png: ' "$env_dir/shots.out"
echo "pictures in $root/build/shots/"
