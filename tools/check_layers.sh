#!/usr/bin/env bash
# Checks that every source file includes only from the layers it may use:
#   platform <- commons <- common <- engine (PlayCore/ffmpeg) <- bridge (PlayCore) <- app
#   services beside the engine; tests and tools over all. The player sees the
#   bridge's headers, never the engine's.
# Inside the engine the folders have an order; a folder includes its own files
# and those of the levels below it, never a sibling's or a level above:
#   core <- source <- net <- demux, decode, output, online <- play <- console
#   <- the root object (zorvi_gctx, in the engine folder itself)
# Two arrows run up by design, each through named headers only:
#   - the pipeline's components (source, demux, decode, output, online) reach
#     back to the play context that owns them (play_context_closure.h, its
#     target play_context.h, and the picture-timing rules of video_timing.h);
#   - every folder above core may ask the root object for the engine's I/O
#     service (zorvi_gctx.h, which itself includes from core only).
# The engine logs through core/engine_log.h alone. Qt belongs to the player
# (app/) and to what tests and tools build for it.
# usage: tools/check_layers.sh [ROOT]   prints each violation; exits 1 when there is one.
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2

base="platform/ commons/ common/"
engine=PlayCore/ffmpeg/
levels=("core/" "source/" "net/" "demux/ decode/ output/ online/" "play/" "console/")
back_reference="play/play_context_closure.h play/play_context.h play/video_timing.h"
root_object=zorvi_gctx.h

# folder prefix | what its files may include, first matching prefix decides
# ("*" = all; an entry with "!" refuses that prefix).
rules=(
  "platform/|platform/"
  "commons/|platform/ commons/"
  "common/|$base"
)
below=""
for ((i = 0; i < ${#levels[@]}; ++i)); do
  for folder in ${levels[i]}; do
    may="$base $below $engine$folder"
    ((i > 0)) && may+=" $engine$root_object"
    case " source/ demux/ decode/ output/ online/ " in
      *" $folder "*) for h in $back_reference; do may+=" $engine$h"; done ;;
    esac
    rules+=("$engine$folder|$may")
  done
  for folder in ${levels[i]}; do below+=" $engine$folder"; done
done
rules+=(
  "$engine$root_object|$base ${engine}core/"
  "$engine|$base $engine"
  "services/|$base services/"
  "PlayCore/|$base services/ PlayCore/"
  "app/|$base services/ !$engine PlayCore/ app/"
  "tests/|*"
  "tools/|*"
)
qt_allowed="app/ tests/app/ tools/"
engine_debug_ok="${engine}core/engine_log."

# The project's own top folders: an include that starts elsewhere is a library's.
tops=$(find . -mindepth 1 -maxdepth 1 -type d ! -name '.*' ! -name 'build*' -printf '%f ')

grep -rn --include='*.cpp' --include='*.h' --include='*.c' --include='*.hpp' \
    --exclude-dir=.git --exclude-dir='build*' '^[[:space:]]*#[[:space:]]*include' . |
  awk -v rules="$(printf '%s\n' "${rules[@]}")" -v tops="$tops" -v qt_allowed="$qt_allowed" \
      -v engine="$engine" -v engine_debug_ok="$engine_debug_ok" '
    BEGIN {
      n = split(rules, lines, "\n")
      for (i = 1; i <= n; ++i) if (split(lines[i], kv, "|") == 2) { prefix[++count] = kv[1]; allowed[count] = kv[2] }
      split(tops, t, " "); for (i in t) top[t[i]] = 1
      nq = split(qt_allowed, qt, " ")
    }
    function starts(s, p) { return substr(s, 1, length(p)) == p }
    function refuse(why) { printf "%s:%s: includes \"%s\", %s\n", path, line, inc, why; failed = 1 }
    {
      file = $0; sub(/^\.\//, "", file)
      colon = index(file, ":"); path = substr(file, 1, colon - 1); rest = substr(file, colon + 1)
      colon = index(rest, ":"); line = substr(rest, 1, colon - 1); text = substr(rest, colon + 1)
      may = "-"
      for (i = 1; i <= count; ++i) if (starts(path, prefix[i])) { may = allowed[i]; break }
      if (match(text, /^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"/)) {
        inc = text; sub(/^[^"]*"/, "", inc); sub(/".*$/, "", inc)
        if (starts(path, engine) && starts(inc, "platform/debug/") && !starts(path, engine_debug_ok)) {
          refuse("the engine logs through core/engine_log.h")
          next
        }
        slash = index(inc, "/")
        if (slash == 0 || !(substr(inc, 1, slash - 1) in top) || may == "*") next
        k = split(may, ok, " ")
        for (j = 1; j <= k; ++j) {
          if (starts(ok[j], "!")) { if (starts(inc, substr(ok[j], 2))) break; continue }
          if (starts(inc, ok[j])) next
        }
        refuse("outside its layers (" may ")")
      } else if (match(text, /^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q[A-Za-z]+[\/>]/)) {
        for (j = 1; j <= nq; ++j) if (starts(path, qt[j])) next
        name = text; sub(/^[^<]*</, "", name); sub(/[\/>].*$/, "", name)
        printf "%s:%s: includes Qt <%s>, which belongs to the player (app/)\n", path, line, name
        failed = 1
      }
    }
    END { exit failed }'
