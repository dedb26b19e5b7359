#!/usr/bin/env bash
# Configures (once) and builds the project into build/, release with debug info.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${VELOR_BUILD_DIR:-$root/build}
if [ ! -f "$build/build.ninja" ]; then
  launcher=()
  # A compiler cache, when the machine has one, makes rebuilds of other checkouts cheap.
  command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@"
fi
cmake --build "$build" -j "${VELOR_JOBS:-$(nproc)}"
