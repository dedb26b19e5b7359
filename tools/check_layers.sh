#!/usr/bin/env bash
# Checks that every source file includes only from the layers it may use:
#   platform <- commons <- common <- engine (PlayCore/ffmpeg) <- bridge (PlayCore) <- app
#   services beside the engine; tests and tools over all.
# Inside the engine, the network layer (net/) reaches the play side only
# through the source interface and never includes the online sources
# (online/), which sit on the network layer and the play context, never on
# the demuxer, the decoders or the outputs. Qt belongs to the player (app/) and to what
# tests and tools build for it.
# usage: tools/check_layers.sh [ROOT]   prints each violation; exits 1 when there is one.
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2

# folder prefix | project folders its files may include ("*" = all)
rules=(
  "platform/|platform/"
  "commons/|platform/ commons/"
  "common/|platform/ commons/ common/"
  "PlayCore/ffmpeg/net/|platform/ commons/ common/ PlayCore/ffmpeg/net/ PlayCore/ffmpeg/core/ PlayCore/ffmpeg/console/ PlayCore/ffmpeg/source/"
  "PlayCore/ffmpeg/online/|platform/ commons/ common/ PlayCore/ffmpeg/online/ PlayCore/ffmpeg/net/ PlayCore/ffmpeg/core/ PlayCore/ffmpeg/console/ PlayCore/ffmpeg/source/ PlayCore/ffmpeg/play/"
  "PlayCore/ffmpeg/|platform/ commons/ common/ PlayCore/ffmpeg/"
  "services/|platform/ commons/ common/ services/"
  "PlayCore/|platform/ commons/ common/ services/ PlayCore/"
  "app/|platform/ commons/ common/ services/ PlayCore/ app/"
  "tests/|*"
  "tools/|*"
)
qt_allowed="app/ tests/app/ tools/"

allowed_for() {
  local file=$1 rule
  for rule in "${rules[@]}"; do
    [[ $file == "${rule%%|*}"* ]] && { echo "${rule#*|}"; return; }
  done
  echo "-"  # a file outside every layer may include nothing of the project
}

failed=0
last_file=
while IFS= read -r line; do
  file=${line%%:*}
  file=${file#./}
  rest=${line#*:}
  n=${rest%%:*}
  text=${rest#*:}
  if [[ $file != "$last_file" ]]; then
    last_file=$file
    allowed=$(allowed_for "$file")
    qt_ok=0
    for q in $qt_allowed; do [[ $file == "$q"* ]] && qt_ok=1; done
  fi
  if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
    inc=${BASH_REMATCH[1]}
    [[ $inc != */* ]] && continue  # a file of the same folder
    [[ -e ${inc%%/*} ]] || continue  # not a project folder (a library's own path)
    [[ $allowed == "*" ]] && continue
    ok=0
    for prefix in $allowed; do [[ $inc == "$prefix"* ]] && ok=1; done
    if ((!ok)); then
      echo "$file:$n: includes \"$inc\", outside its layers ($allowed)"
      failed=1
    fi
  elif [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<(Q[A-Za-z]+)[/\>] ]] && ((!qt_ok)); then
    echo "$file:$n: includes Qt <${BASH_REMATCH[1]}>, which belongs to the player (app/)"
    failed=1
  fi
done < <(grep -rn --include='*.cpp' --include='*.h' --include='*.c' --include='*.hpp' \
           --exclude-dir=.git --exclude-dir='build*' '^[[:space:]]*#[[:space:]]*include' .)
exit $failed
