#!/usr/bin/env bash
# The thread-safety check refuses the engine's code when it reads or writes a
# guarded member of the play context without its lock (the pending seek and
# the sources without `lock`, the pause state and the run number without
# pause_lock_, the video output's dump without its own), touches a field a
# thread owns without that thread's role, calls a function without the role it
# requires, or calls a function that takes a lock while holding it; it accepts
# the same work done as the engine does it.
# usage: check_thread_safety_test.sh BUILD_DIR
set -uo pipefail
check=$(cd "$(dirname "$0")/../.." && pwd)/tools/check_thread_safety.sh
build=$(cd "${1:?usage: check_thread_safety_test.sh BUILD_DIR}" && pwd) || exit 1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
# plant NAME BODY...: a source whose function does BODY to a play context, as
# a friend of the context (the thread bodies' class is one).
plant() {
  local name=$1
  shift
  {
    echo '#include "PlayCore/ffmpeg/play/play_context.h"'
    echo 'namespace zorvi {'
    echo 'class play_threads {'
    echo ' public:'
    echo '  static void planted(play_context& ctx) {'
    printf '    %s\n' "$@"
    echo '  }'
    echo '};'
    echo '}  // namespace zorvi'
  } >"$tree/$name.cpp"
}
# refused: line 6 is the body's first line
plant seek_without_lock 'int64_t target = ctx.pending_seek.seek_target;' '(void)target;'
plant pause_without_its_lock 'ctx.pause.paused = 1;'
plant run_number_without_its_lock '++ctx.run_number_;'
plant dump_text_without_its_lock 'ctx.video_out_state_.clear();'
plant sources_without_lock 'ctx.sources_.clear();'
plant owned_field_without_role 'ctx.audio_render.audio_clock = 0.0;'
plant owner_call_without_role 'ctx.audio_open();'
plant taker_under_its_lock 'qel::utils::Scoped_Lock guard(ctx.pause_lock_);' 'ctx.toggle_pause();'
# accepted
plant seek_under_lock 'qel::utils::Scoped_Lock guard(ctx.lock);' 'ctx.pending_seek.seek_target = 0;' \
  'ctx.sources_.clear();'
plant pause_as_the_engine_does 'qel::utils::Scoped_Lock guard(ctx.pause_lock_);' 'ctx.pause.step = 0;' \
  'ctx.set_paused_locked(ctx.get_paused() == 0);'
plant owned_field_on_its_thread 'ASSERT_OWNER_THREAD(ctx.audio_render.role);' 'ctx.audio_render.audio_clock = 0.0;' \
  'ctx.audio_open();'
plant owner_claims_its_role 'qel::utils::Role_Claim owner(ctx.video_render.role);' 'ctx.video_render.rfps_second = 0;'
plant atomics_and_takers_without_locks 'ctx.demux.eof = eof_reading;' 'ctx.toggle_pause();' 'ctx.wake_demuxer();'

out=$(cd "$tree" && "$check" "$build" ./*.cpp 2>&1)
rc=$?
expected="seek_without_lock.cpp:6
pause_without_its_lock.cpp:6
run_number_without_its_lock.cpp:6
dump_text_without_its_lock.cpp:6
sources_without_lock.cpp:6
owned_field_without_role.cpp:6
owner_call_without_role.cpp:6
taker_under_its_lock.cpp:7"
got=$(grep -oE '[a-z_]+\.cpp:[0-9]+:[0-9]+: error: ' <<<"$out" | cut -d: -f1,2 | sort -u)
if [[ $rc -ne 1 || $got != "$(sort <<<"$expected")" ]]; then
  echo "exit $rc; findings:"; echo "$out"; exit 1
fi
