#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) into build-fuzz/ and
# runs each for SECONDS (default 60) on its corpus; prints executions per
# second; exits 1 when a target finds a fault (the input is kept under
# build-fuzz/artifacts/, turn it into a regression test).
# usage: tools/fuzz/run.sh [SECONDS] [TARGET...]   (default: every *_fuzz target)
#
# Adding a target: NAME_fuzz.cpp here defining LLVMFuzzerTestOneInput, a
# velor_fuzz_target(NAME_fuzz <project sources>) line in CMakeLists.txt, seeds
# as text files in corpus/NAME_fuzz/, optionally dict/NAME_fuzz.dict.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-60}
shift $(($# > 0 ? 1 : 0))
build=${VELOR_FUZZ_BUILD_DIR:-$root/build-fuzz}

if [ ! -f "$build/build.ninja" ]; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S "$root/tools/fuzz" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    "${launcher[@]}" >/dev/null || exit 1
fi
cmake --build "$build" -j "${VELOR_JOBS:-$(nproc)}" >"$build/build.log" 2>&1 || { tail -30 "$build/build.log"; exit 1; }

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for exe in "$build"/*_fuzz; do [ -x "$exe" ] && targets+=("$(basename "$exe")"); done
fi

failed=0
mkdir -p "$build/artifacts"
for target in "${targets[@]}"; do
  work="$build/corpus/$target"
  mkdir -p "$work"
  args=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-")
  [ -f "$root/tools/fuzz/dict/$target.dict" ] && args+=(-dict="$root/tools/fuzz/dict/$target.dict")
  seeds=()
  [ -d "$root/tools/fuzz/corpus/$target" ] && seeds=("$root/tools/fuzz/corpus/$target")
  "$build/$target" "${args[@]}" "$work" "${seeds[@]}" >"$build/$target.log" 2>&1
  status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$target.log" | tail -1)
  took=$(sed -n 's/^#[0-9]*[[:space:]]*DONE.*exec\/s: \([0-9]*\).*/\1/p' "$build/$target.log" | tail -1)
  if [ $status -eq 0 ]; then
    echo "$target: clean, ${runs:-?} executions in ${seconds} s (${took:-?} exec/s), corpus $(ls "$work" | wc -l) inputs"
  else
    echo "$target: FAILED (status $status), log $build/$target.log"
    grep -m1 -A12 "ERROR\|SUMMARY\|fed whole" "$build/$target.log"
    failed=1
  fi
done
exit $failed
