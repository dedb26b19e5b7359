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
desktops=0
cleanup() {
  local i
  for ((i = 0; i < desktops; i++)); do tools/testenv/stop.sh "$env_dir/desktop$i"; done
  rm -rf "$env_dir"
}
trap cleanup EXIT INT TERM

# Tests never touch the real user's folders.
mkdir -p "$env_dir/home/data" "$env_dir/home/config"
export XDG_DATA_HOME="$env_dir/home/data" XDG_CONFIG_HOME="$env_dir/home/config"
# Clients reach the loopback fakes of the online services directly, never through a proxy.
export no_proxy="127.0.0.1,localhost${no_proxy:+,$no_proxy}" NO_PROXY="127.0.0.1,localhost${NO_PROXY:+,$NO_PROXY}"

# The other tests run anywhere: they get no display and no sound server.
unset DISPLAY PULSE_SERVER
# No session bus, and none looked for: without an address the D-Bus library
# behind Qt forks a helper (dbus-launch) from the program to find one, and
# under AddressSanitizer that child can hang for ever on a lock another
# thread held at the fork, the program waiting for it. An address where no
# bus listens fails at once.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$env_dir/no-session-bus"
# Private desktops (a display, a sound server and folders of their own), only
# when some test needs them: each desktop test runs alone on one of them,
# beside the other tests. VELOR_DESKTOPS: how many (default 2).
if ctest --test-dir "$build" -N -L desktop 2>/dev/null | grep -q "Total Tests: [1-9]"; then
  slots=""
  for ((i = 0; i < ${VELOR_DESKTOPS:-2}; i++)); do
    d="$env_dir/desktop$i"
    desktops=$((i + 1))
    eval "$(tools/testenv/start-xvfb.sh "$d/x")" || exit 1
    eval "$(tools/testenv/start-pulse-null.sh "$d/pulse")" || exit 1
    mkdir -p "$d/data" "$d/config"
    # The desktop test programs take these as DISPLAY, PULSE_SERVER, ...
    export "VELOR_DESKTOP_${i}_DISPLAY=$DISPLAY" "VELOR_DESKTOP_${i}_PULSE_SERVER=$PULSE_SERVER" \
      "VELOR_DESKTOP_${i}_XDG_DATA_HOME=$d/data" "VELOR_DESKTOP_${i}_XDG_CONFIG_HOME=$d/config"
    unset DISPLAY PULSE_SERVER
    slots+="${slots:+,}{\"id\":\"$i\",\"slots\":1}"
  done
fi
# The build lists the desktops for ctest (CTEST_RESOURCE_SPEC_FILE).
echo "{\"version\":{\"major\":1,\"minor\":0},\"local\":[{\"desktop\":[${slots:-}]}]}" >"$build/desktops.json"

ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
