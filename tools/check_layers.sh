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
# The engine logs through core/engine_log.h alone: the debug channel is its business.
engine_debug_ok="PlayCore/ffmpeg/core/engine_log."

# The project's own top folders: an include that starts elsewhere is a library's.
tops=$(find . -mindepth 1 -maxdepth 1 -type d ! -name '.*' ! -name 'build*' -printf '%f ')

grep -rn --include='*.cpp' --include='*.h' --include='*.c' --include='*.hpp' \
    --exclude-dir=.git --exclude-dir='build*' '^[[:space:]]*#[[:space:]]*include' . |
  awk -v rules="$(printf '%s\n' "${rules[@]}")" -v tops="$tops" -v qt_allowed="$qt_allowed" \
      -v engine_debug_ok="$engine_debug_ok" '
    BEGIN {
      n = split(rules, lines, "\n")
      for (i = 1; i <= n; ++i) if (split(lines[i], kv, "|") == 2) { prefix[++count] = kv[1]; allowed[count] = kv[2] }
      split(tops, t, " "); for (i in t) top[t[i]] = 1
      nq = split(qt_allowed, qt, " ")
    }
    function starts(s, p) { return substr(s, 1, length(p)) == p }
    {
      file = $0; sub(/^\.\//, "", file)
      colon = index(file, ":"); path = substr(file, 1, colon - 1); rest = substr(file, colon + 1)
      colon = index(rest, ":"); line = substr(rest, 1, colon - 1); text = substr(rest, colon + 1)
      may = "-"
      for (i = 1; i <= count; ++i) if (starts(path, prefix[i])) { may = allowed[i]; break }
      if (match(text, /^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"/)) {
        inc = text; sub(/^[^"]*"/, "", inc); sub(/".*$/, "", inc)
        if (starts(path, "PlayCore/ffmpeg/") && starts(inc, "platform/debug/") && !starts(path, engine_debug_ok)) {
          printf "%s:%s: includes \"%s\": the engine logs through core/engine_log.h\n", path, line, inc
          failed = 1
          next
        }
        slash = index(inc, "/")
        if (slash == 0 || !(substr(inc, 1, slash - 1) in top) || may == "*") next
        k = split(may, ok, " ")
        for (j = 1; j <= k; ++j) if (starts(inc, ok[j])) next
        printf "%s:%s: includes \"%s\", outside its layers (%s)\n", path, line, inc, may
        failed = 1
      } else if (match(text, /^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q[A-Za-z]+[\/>]/)) {
        for (j = 1; j <= nq; ++j) if (starts(path, qt[j])) next
        name = text; sub(/^[^<]*</, "", name); sub(/[\/>].*$/, "", name)
        printf "%s:%s: includes Qt <%s>, which belongs to the player (app/)\n", path, line, name
        failed = 1
      }
    }
    END { exit failed }'
