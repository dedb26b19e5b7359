#!/usr/bin/env bash
# Configures (once) and builds the project into build/, release with debug info.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${VELOR_BUILD_DIR:-$root/build}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
cmake --build "$build" -j "$(nproc)"
