#!/usr/bin/env bash
# Installs what is missing, builds, and starts the player on FILE (or on a
# short demo clip made with ffmpeg when no FILE is given).
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"
tools/setup/deps.sh
tools/setup/build.sh

if [ $# -eq 0 ]; then
  demo="$root/build/demo.mp4"
  if [ ! -s "$demo" ]; then
    ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720:rate=30 \
      -f lavfi -i sine=frequency=1000:sample_rate=48000 -t 10 \
      -c:v libx264 -pix_fmt yuv420p -c:a aac -metadata title=demo "$demo"
  fi
  set -- "$demo"
fi
exec "$root/build/bin/VelorPlayer" "$@"
