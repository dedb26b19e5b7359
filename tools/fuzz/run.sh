#!/usr/bin/env bash
# Runs fuzz targets for a while each: tools/fuzz/run.sh [TARGET|all] [SECONDS]
# (default: all, 30 s), as many at a time as there are cores. Builds them with
# clang into build-fuzz/ first. Fixed seed; the corpus starts from
# tools/fuzz/seeds/TARGET (with the dictionary tools/fuzz/dict/TARGET.dict when
# there is one) and grows in build-fuzz/corpus/TARGET. Prints executions per
# second; a crash leaves its input in build-fuzz/artifacts/ (make it a
# regression test) and fails. VELOR_BUILD_ONLY=1: stops after the build.
#
# Adding a target: TARGET.cpp here with LLVMFuzzerTestOneInput, a
# velor_fuzz_target(TARGET sources...) line in CMakeLists.txt naming only the
# sources it exercises, seeds as text files in seeds/TARGET/.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
"$root/tools/setup/deps.sh"
build=${VELOR_FUZZ_BUILD_DIR:-$root/build-fuzz}
which=${1:-all}
seconds=${2:-30}
if [ "$which" = all ]; then
  targets=$(cd "$root/tools/fuzz" && ls -- *_fuzz.cpp | sed 's/\.cpp$//')
else
  targets=$which
fi
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELOR_FUZZ=ON >/dev/null
fi
# shellcheck disable=SC2086
cmake --build "$build" -j "${VELOR_JOBS:-$(nproc)}" --target $targets >"$build/fuzz-build.log" 2>&1 ||
  { tail -40 "$build/fuzz-build.log"; exit 1; }
[ -n "${VELOR_BUILD_ONLY:-}" ] && exit 0
mkdir -p "$build/artifacts"
# fuzz TARGET: one target's run; its log in build-fuzz/TARGET.log.
fuzz() {
  local t=$1 args
  mkdir -p "$build/corpus/$t"
  args=(-seed=1 -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-")
  [ -f "$root/tools/fuzz/dict/$t.dict" ] && args+=(-dict="$root/tools/fuzz/dict/$t.dict")
  cd "$build" && "$build/fuzz/$t" "${args[@]}" "$build/corpus/$t" "$root/tools/fuzz/seeds/$t" 2>"$build/$t.log"
}
# Each target runs on one core: as many at a time as there are cores.
failed=""
declare -A pid_of
for t in $targets; do
  while [ "$(jobs -rp | wc -l)" -ge "${VELOR_JOBS:-$(nproc)}" ]; do wait -n || true; done
  fuzz "$t" &
  pid_of[$t]=$!
done
for t in $targets; do
  if ! wait "${pid_of[$t]}"; then
    tail -40 "$build/$t.log"
    failed+=" $t"
    continue
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$t.log")
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$build/$t.log")
  echo "$t: clean for ${seconds} s, ${runs} executions ($((runs / seconds)) exec/s), peak RSS ${rss} MB"
done
[ -z "$failed" ] || { echo "crashed:$failed (inputs in $build/artifacts/)"; exit 1; }
