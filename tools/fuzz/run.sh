#!/usr/bin/env bash
# Runs fuzz targets for a while each: tools/fuzz/run.sh [TARGET|all] [SECONDS]
# (default: all, 30 s). Builds them with clang into build-fuzz/ first. Fixed
# seed; the corpus starts from tools/fuzz/seeds/TARGET and grows in
# build-fuzz/corpus/TARGET. A crash leaves its input in build-fuzz/ and fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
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
cmake --build "$build" -j "${VELOR_JOBS:-$(nproc)}" --target $targets
for t in $targets; do
  mkdir -p "$build/corpus/$t"
  echo "fuzz $t for ${seconds}s"
  (cd "$build" && "$build/fuzz/$t" -seed=1 -max_total_time="$seconds" -print_final_stats=1 \
    "$build/corpus/$t" "$root/tools/fuzz/seeds/$t" 2>"$build/$t.log") || { tail -40 "$build/$t.log"; exit 1; }
  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$build/$t.log" | sed "s/^/  /"
done
