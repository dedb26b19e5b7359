#!/usr/bin/env bash
# Configures (once) and builds the project into build/, release with debug info.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# VELOR_BUILD_DIR: another build folder; VELOR_SANITIZE=address (AddressSanitizer
# and UBSan) or thread (ThreadSanitizer) when it is configured; VELOR_BUILD_TARGETS:
# only these targets.
build=${VELOR_BUILD_DIR:-$root/build}
if [ ! -f "$build/build.ninja" ]; then
  options=()
  case "${VELOR_SANITIZE:-}" in
    address) options+=(-DVELOR_SANITIZE=ON) ;;
    thread) options+=(-DVELOR_TSAN=ON) ;;
  esac
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" "$@"
fi
targets=()
for t in ${VELOR_BUILD_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build" -j "${VELOR_JOBS:-$(nproc)}" "${targets[@]}"
