#!/usr/bin/env bash
# The test suites under a sanitizer, in a build folder of their own:
#   tools/sanitize/run.sh address [ctest arguments]   AddressSanitizer + UBSan (build-asan/)
#   tools/sanitize/run.sh thread  [ctest arguments]   ThreadSanitizer (build-tsan/)
# A finding fails its test. ThreadSanitizer covers the engine, the bridge and
# the front end (their unit and desktop suites); FFmpeg's own internals are
# suppressed (tsan_suppressions.txt), nothing of ours; AddressSanitizer's leak
# check skips only what libraries keep to the exit (lsan_suppressions.txt).
# VELOR_SANITIZE_SUITES names other suites (test executables without "_desktop").
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
"$root/tools/setup/deps.sh" || exit 1
mode=${1:?usage: tools/sanitize/run.sh address|thread [ctest arguments]}
shift
case "$mode" in
  address)
    build=build-asan
    suites=${VELOR_SANITIZE_SUITES:-platform_tests commons_tests p2p_tests services_tests engine_tests playcore_tests app_tests}
    # A leak is a finding, but for what libraries under Qt keep to the exit.
    export LSAN_OPTIONS="suppressions=$root/tools/sanitize/lsan_suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}" ;;
  thread)
    build=build-tsan
    suites=${VELOR_SANITIZE_SUITES:-engine_tests playcore_tests}
    export TSAN_OPTIONS="suppressions=$root/tools/sanitize/tsan_suppressions.txt halt_on_error=0 exitcode=66 second_deadlock_stack=1 print_suppressions=1${TSAN_OPTIONS:+ $TSAN_OPTIONS}" ;;
  *) echo "unknown sanitizer: $mode" >&2; exit 2 ;;
esac

# Only what the suites need: their test programs and the front end they start.
targets="VelorZorvi"
labels=""
for s in $suites; do
  targets+=" ${s}_all"
  # The player's suites start the player itself too.
  [ "$s" = app_tests ] && targets+=" VelorPlayer"
  labels+="${labels:+|}$s"
done
# ThreadSanitizer's check of its own suppressions: races planted under the
# suppressed libraries are still reported.
if [ "$mode" = thread ]; then
  targets+=" tsan_planted_race"
  labels+="|tsan_check"
fi
# The crash tests crash on purpose; under a sanitizer the sanitizer takes the
# crash first, so they run in the plain build only.
VELOR_BUILD_DIR="$root/$build" VELOR_SANITIZE=$mode VELOR_BUILD_TARGETS="$targets" \
  exec "$root/test.sh" -L ":($labels)\$" -E Crash "$@"
