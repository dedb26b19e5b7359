#!/usr/bin/env bash
# The layer check refuses an include from a layer above, from the play side
# into the network layer, the debug channel inside the engine but for its log,
# and Qt outside the player; it accepts the layers below.
set -uo pipefail
check=$(cd "$(dirname "$0")/../.." && pwd)/tools/check_layers.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{platform,commons,common,services,app} "$tree"/PlayCore/ffmpeg/{net,play,source,online,demux}
add() { printf '%s\n' "${@:2}" > "$tree/$1"; }
add commons/ok.cpp '#include "platform/x.h"' '#include "commons/y.h"' '#include <boost/asio.hpp>'
add PlayCore/ffmpeg/net/ok.cpp '#include "PlayCore/ffmpeg/source/source.h"' '#include "common/peer_id.h"'
add app/ok.cpp '#include <QWidget>' '#include "PlayCore/play_core_model.h"'
add PlayCore/ffmpeg/online/ok.cpp '#include "PlayCore/ffmpeg/net/cache_aggregation.h"' '#include "PlayCore/ffmpeg/play/play_context.h"'
add PlayCore/ffmpeg/online/demux.cpp '#include "PlayCore/ffmpeg/demux/demuxer.h"'
add PlayCore/ffmpeg/net/online.cpp '#include "PlayCore/ffmpeg/online/cjson.h"'
add commons/up.cpp '#include "common/peer_id.h"'
add PlayCore/ffmpeg/net/play.cpp '#include "PlayCore/ffmpeg/play/play_context.h"'
add PlayCore/ffmpeg/play/services.h '#include "services/catch_exception.h"'
add services/qt.cpp '#include <QtCore/QString>'
add PlayCore/ffmpeg/play/debug.cpp '#include "platform/debug/debug_output.h"'
out=$("$check" "$tree")
rc=$?
expected='commons/up.cpp:1
PlayCore/ffmpeg/online/demux.cpp:1
PlayCore/ffmpeg/play/debug.cpp:1
PlayCore/ffmpeg/net/online.cpp:1
PlayCore/ffmpeg/net/play.cpp:1
PlayCore/ffmpeg/play/services.h:1
services/qt.cpp:1'
got=$(cut -d: -f1,2 <<<"$out" | sort)
if [[ $rc -ne 1 || $got != "$(sort <<<"$expected")" ]]; then
  echo "exit $rc; violations reported:"; echo "$out"; exit 1
fi
