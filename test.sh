#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Extra arguments go to ctest.
# VELOR_BUILD_ONLY=1: stops after the build.
set -uo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"
tools/setup/deps.sh || exit 1
tools/setup/build.sh || exit 1
[ -n "${VELOR_BUILD_ONLY:-}" ] && exit 0
build=${VELOR_BUILD_DIR:-build}
# Under the sanitizers a finding fails its test (UBSan: -fno-sanitize-recover).
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

env_dir=$(mktemp -d "${TMPDIR:-/tmp}/velor-test.XXXXXX")
cleanup() { tools/testenv/stop.sh "$env_dir"; rm -rf "$env_dir"; }
trap cleanup EXIT INT TERM

# Tests never touch the real user's folders.
mkdir -p "$env_dir/home/data" "$env_dir/home/config"
export XDG_DATA_HOME="$env_dir/home/data" XDG_CONFIG_HOME="$env_dir/home/config"
# Clients reach the loopback fakes of the online services directly, never through a proxy.
export no_proxy="127.0.0.1,localhost${no_proxy:+,$no_proxy}" NO_PROXY="127.0.0.1,localhost${NO_PROXY:+,$NO_PROXY}"

# A private display and sound server, only when some test needs them.
if ctest --test-dir "$build" -N -L desktop 2>/dev/null | grep -q "Total Tests: [1-9]"; then
  eval "$(tools/testenv/start-xvfb.sh "$env_dir/x")" || exit 1
  eval "$(tools/testenv/start-pulse-null.sh "$env_dir/pulse")" || exit 1
  export DISPLAY PULSE_SERVER
else
  unset DISPLAY
fi

ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
