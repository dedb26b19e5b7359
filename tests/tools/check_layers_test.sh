#!/usr/bin/env bash
# The layer check refuses an include from a layer above, the engine from the
# player, an engine folder that reaches a sibling or a level above (but for the
# pipeline's way back to its play context and everyone's way to the root
# object's header), the debug channel inside the engine but for its log, and
# Qt outside the player; it accepts the layers below and those two ways.
set -uo pipefail
check=$(cd "$(dirname "$0")/../.." && pwd)/tools/check_layers.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
e=PlayCore/ffmpeg
mkdir -p "$tree"/{platform,commons,common,services,app} "$tree"/$e/{core,source,net,demux,decode,output,online,play,console}
add() { printf '%s\n' "${@:2}" > "$tree/$1"; }
# accepted
add commons/ok.cpp '#include "platform/x.h"' '#include "commons/y.h"' '#include <boost/asio.hpp>'
add $e/net/ok.cpp "#include \"$e/source/source.h\"" '#include "common/peer_id.h"'
add app/ok.cpp '#include <QWidget>' '#include "PlayCore/play_core_model.h"'
add $e/online/ok.cpp "#include \"$e/net/cache_aggregation.h\"" "#include \"$e/play/play_context.h\"" \
    "#include \"$e/zorvi_gctx.h\""
add $e/decode/ok.cpp "#include \"$e/play/video_timing.h\"" "#include \"$e/core/config.h\""
add $e/play/ok.cpp "#include \"$e/online/source_vl_resource.h\"" "#include \"$e/output/video_out.h\""
add $e/console/ok.cpp "#include \"$e/play/play_context.h\"" "#include \"$e/zorvi_gctx.h\""
add $e/zorvi_gctx.cpp "#include \"$e/console/engine_commands.h\""
# refused
add commons/up.cpp '#include "common/peer_id.h"'
add app/engine.cpp "#include \"$e/play/play_context.h\""
add $e/core/play.cpp "#include \"$e/play/payload.h\""
add $e/core/root.cpp "#include \"$e/zorvi_gctx.h\""
add $e/zorvi_gctx.h "#include \"$e/play/play_context.h\""
add $e/source/online.cpp "#include \"$e/online/source_vl_resource.h\""
add $e/net/console.cpp "#include \"$e/console/command_render.h\""
add $e/net/play.cpp "#include \"$e/play/play_context.h\""
add $e/demux/decode.cpp "#include \"$e/decode/decoder.h\""
add $e/online/demux.cpp "#include \"$e/demux/demuxer.h\""
add $e/output/queue.cpp "#include \"$e/play/payload_queue.h\""
add $e/play/console.cpp "#include \"$e/console/engine_commands.h\""
add $e/console/root.cpp "#include \"$e/zorvi_gctx.cpp\""
add $e/play/services.h '#include "services/catch_exception.h"'
add services/qt.cpp '#include <QtCore/QString>'
add $e/play/debug.cpp '#include "platform/debug/debug_output.h"'
out=$("$check" "$tree")
rc=$?
expected="commons/up.cpp:1
app/engine.cpp:1
$e/core/play.cpp:1
$e/core/root.cpp:1
$e/zorvi_gctx.h:1
$e/source/online.cpp:1
$e/net/console.cpp:1
$e/net/play.cpp:1
$e/demux/decode.cpp:1
$e/online/demux.cpp:1
$e/output/queue.cpp:1
$e/play/console.cpp:1
$e/console/root.cpp:1
$e/play/services.h:1
services/qt.cpp:1
$e/play/debug.cpp:1"
got=$(cut -d: -f1,2 <<<"$out" | sort)
if [[ $rc -ne 1 || $got != "$(sort <<<"$expected")" ]]; then
  echo "exit $rc; violations reported:"; echo "$out"; exit 1
fi
