#!/usr/bin/env bash
# Clang's thread-safety analysis over the engine, its findings as errors: a
# member read or written without the lock or the thread role that guards it,
# a function called without the locks or the role it requires, or under a
# lock it takes itself (commons/thread_annotations.h, commons/mutex.h,
# commons/thread_role.h). A syntax-only pass: no code is made. The sources are
# compiled with the engine's flags from the compile commands CMake exports.
# usage: tools/check_thread_safety.sh [BUILD_DIR [SOURCE...]]
#   Without sources every source of the engine (PlayCore/ffmpeg/) is checked;
#   with sources only those, as if they were the engine's (the check's own test
#   plants its faults that way). Prints the findings; exits 1 when there is
#   one, 2 when the compile commands or clang are missing.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" 2>/dev/null && pwd) || { echo "no build folder ${1:-$root/build}" >&2; exit 2; }
shift $(($# > 0 ? 1 : 0))
commands=$build/compile_commands.json
[ -f "$commands" ] || { echo "no $commands: configure the build first" >&2; exit 2; }
clang=$(command -v clang++ || command -v clang++-14) || { echo "clang++ is missing" >&2; exit 2; }
engine=$root/PlayCore/ffmpeg/

# CMake writes each entry's "command" line before its "file" line.
json_value() { sed -E 's/^[^:]*: "//; s/",?$//; s/\\"/"/g; s/\\\\/\\/g'; }
command=$(awk -v engine="\"$engine" '/"command":/ { c = $0 } /"file":/ && index($0, engine) { print c; exit }' \
  "$commands" | json_value)
[ -n "$command" ] || { echo "no engine source in $commands" >&2; exit 2; }
sources=()
for s in "$@"; do sources+=("$(realpath "$s")"); done
if [ ${#sources[@]} -eq 0 ]; then
  mapfile -t sources < <(grep -F "\"file\": \"$engine" "$commands" | json_value)
fi

# The engine's flags without the compiler, its output, its source and its
# warnings: only the analysis speaks.
read -ra words <<<"$command"
flags=()
for ((i = 1; i < ${#words[@]}; ++i)); do
  case "${words[i]}" in
    -o) ((++i)) ;;
    -c | -W* | *.cpp) ;;
    *) flags+=("${words[i]}") ;;
  esac
done
flags+=(-fsyntax-only -Wno-everything -Wthread-safety -Werror=thread-safety)

cd "$build" || exit 2
printf '%s\0' "${sources[@]}" |
  xargs -0 -n 1 -P "${VELOR_JOBS:-$(nproc)}" "$clang" "${flags[@]}"
[ $? -eq 0 ] || exit 1
