#include "PlayCore/ffmpeg/play/play_threads.h"

#include "PlayCore/ffmpeg/decode/decoder.h"
#include "PlayCore/ffmpeg/demux/demuxer.h"
#include "PlayCore/ffmpeg/play/play_context.h"
#include "PlayCore/ffmpeg/core/engine_log.h"
#include "PlayCore/ffmpeg/play/render_threads.h"
#include "PlayCore/ffmpeg/core/stat_vars.h"
#include "PlayCore/ffmpeg/play/video_timing.h"
#include "PlayCore/ffmpeg/source/source.h"

#include "platform/time/clock.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <chrono>
#include <pthread.h>
#include <cmath>

namespace zorvi {

namespace {

// State of the demux thread that lives across passes.
struct demux_memory {
  uint32_t seek_start = 0;
  bool seek_pending_log = false;
  int last_error = 0;
  int64_t last_error_pos = -1;
};

thread_local demux_memory* memory = nullptr;

// What the demux thread works with of the seek it took.
struct taken_seek {
  int64_t pos;
  int flags;
  int abs;
};

// Takes the pending seek, when there is one, into the demux thread's working
// copy (which dump reads) and into `out`.
bool take_pending_seek(play_context& ctx, taken_seek& out) {
  qel::utils::Scoped_Lock guard(ctx.lock);
  play_context::pending_seek_state& seek = ctx.pending_seek;
  if (!seek.seek_req) return false;
  seek.seek_req = 0;
  seek.seek_pos = seek.seek_target;
  seek.seek_rel = seek.seek_increment;
  seek.seek_flags = seek.seek_by_bytes_flag ? AVSEEK_FLAG_BYTE : 0;
  seek.seek_abs = seek.seek_absolute;
  out = {seek.seek_pos, seek.seek_flags, seek.seek_abs};
  return true;
}

void apply_seek(play_context& ctx, demuxer& dmx, demux_memory& mem, const taken_seek& seek) {
  mem.seek_start = platform::tick_count();
  mem.seek_pending_log = true;
  int64_t target = seek.pos;
  // A relative request carries its offset in place of the target.
  if (seek.abs == seek_relative) target = static_cast<int64_t>(ctx.get_position() * 1000000.0) + seek.pos;
  if (video_decoder* vd = ctx.get_video_decoder())
    vd->set_pair(static_cast<int>(target / 1000000), static_cast<int>(target % 1000000));
  if (target < 0) target = 0;
  const double duration = ctx.demux.total_duration;
  if (duration > 0.0 && target > static_cast<int64_t>(duration * 1000000.0)) {
    // Past the end of an online video: the play ends instead (once).
    if (!ctx.for_host.end_noted.exchange(true)) ctx.notify_exit("seek time exceed video total duration", 0);
    return;
  }

  struct {
    int type;
    payload_queue* q;
  } selected[] = {{stream_audio, &ctx.audio_packets},
                  {stream_subtitle, &ctx.subtitle_packets},
                  {stream_video, &ctx.video_packets}};
  for (auto& s : selected) {
    if (ctx.get_stream_index(slot_demuxer, s.type) < 0) continue;
    s.q->flush_with_marker();
  }
  for (payload_queue* q : {&ctx.video_frames, &ctx.audio_frames}) q->flush_with_marker();
  // The video render thread may sleep until a picture of the old position is
  // due: the new position's picture does not wait for that.
  ctx.notify_change();
  const int ret = dmx.seek(target);
  if (ret < 0) {
    ENGINE_LOG(log_info, "demuxer seek failed with ret = %d\n", ret);
  } else {
    ctx.external_clock_.set((seek.flags & AVSEEK_FLAG_BYTE) ? NAN : target / 1000000.0, 0);
    if (!(seek.flags & AVSEEK_FLAG_BYTE)) ctx.restart_position(target / 1000000.0);
  }
  ctx.demux.last_seek_pos = target;
  ctx.demux.queue_attachments_req = 1;
  ctx.demux.eof = eof_reading;
  // A seek while paused shows the new picture and stays paused; without a
  // picture to show nothing would end the step, and the play would go on.
  if (ctx.has_working_stream(stream_video)) ctx.step_if_paused();
}

void queue_attached_picture(play_context& ctx, AVFormatContext* ic) {
  const int vi = ctx.get_stream_index(slot_demuxer, stream_video);
  if (vi >= 0 && vi < static_cast<int>(ic->nb_streams) &&
      (ic->streams[vi]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
    auto copy = std::make_unique<av_packet>();
    if (av_packet_ref(copy->pkt, &ic->streams[vi]->attached_pic) < 0) {
      ctx.user.abort_request = 1;  // the thread ends
      return;
    }
    ctx.video_packets.push(std::move(copy), 1);
    ctx.video_packets.push_null_packet(vi);
  }
  ctx.demux.queue_attachments_req = 0;
}

bool is_attached_picture(AVFormatContext* ic, int index) {
  return index >= 0 && index < static_cast<int>(ic->nb_streams) &&
         (ic->streams[index]->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

bool over_byte_limit(play_context& ctx) {
  const int bytes = ctx.audio_packets.byte_size() + ctx.video_packets.byte_size() + ctx.subtitle_packets.byte_size();
  return bytes > ctx.settings().max_queue_size;
}

// Every selected stream has more than `min_frames` packets queued. A
// consumer that takes one to `min_frames` or fewer wakes the demux thread.
bool queues_satisfied(play_context& ctx, AVFormatContext* ic) {
  const play_settings& cfg = ctx.settings();
  const int ai = ctx.get_stream_index(slot_demuxer, stream_audio);
  const int vi = ctx.get_stream_index(slot_demuxer, stream_video);
  const int si = ctx.get_stream_index(slot_demuxer, stream_subtitle);
  return (ai < 0 || ctx.audio_packets.size() > cfg.min_frames) &&
         (vi < 0 || is_attached_picture(ic, vi) || ctx.video_packets.size() > cfg.min_frames) &&
         (si < 0 || ctx.subtitle_packets.size() > cfg.min_frames);
}

}  // namespace

play_threads::demux_step play_threads::demux_pass(play_context& ctx) {
  demuxer* dmx = ctx.get_demuxer();
  if (!dmx || ctx.user.demux_hold) return demux_step::idle;
  demux_memory local;
  demux_memory& mem = memory ? *memory : local;

  if (ctx.user.reopen_request || ctx.user.source_interrupted) {
    ctx.user.reopen_request = 0;
    dmx->close();
    stat_vars::instance()->time_2 = boost::posix_time::microsec_clock::universal_time();
    const uint32_t tick = platform::tick_count();
    ctx.demux.open_start = tick ? tick : 1;  // 0 means "no open in progress"
    const int ret = dmx->open();
    ctx.user.source_interrupted = 0;
    if (ret < 0) {
      ctx.demux.demux_state = demux_open_failed;
      ctx.demux.open_start = 0;
      return demux_step::idle;
    }
    ctx.demux.demux_state = demux_opened;
    ctx.demux.eof = eof_reading;
    video_marks marks;
    if (std::shared_ptr<source> src = ctx.current_source()) marks = src->marks();
    ctx.demux.content_tail_ms = marks.tail_ms;
    ctx.demux.total_duration = marks.duration;
    const double ss = ctx.user.start_position;
    if (ss != -1.0) {
      dmx->seek(static_cast<int64_t>(ss * 1000000.0));
    } else if (ctx.settings().skip_head_tail && marks.head_ms != -1) {
      dmx->seek(static_cast<int64_t>(marks.head_ms) * 1000);
    }
  }

  format_context_ptr ic = ctx.format_context(slot_demuxer);
  if (!ic) return demux_step::idle;
  ctx.demux.open_start = 0;
  // No video or audio stream, or every decoder of one failed: the play ends
  // now instead of waiting for renders that have nothing to render.
  if (ctx.nothing_left_to_decode()) {
    ctx.end_of_media("nothing to decode");
    return demux_step::idle;
  }

  if (ctx.get_paused() != ctx.demux.last_paused) {
    ctx.demux.last_paused = ctx.get_paused();
    if (ctx.get_paused())
      ctx.demux.read_pause_return = av_read_pause(ic.get());
    else
      av_read_play(ic.get());
  }

  taken_seek seek;
  if (take_pending_seek(ctx, seek)) {
    apply_seek(ctx, *dmx, mem, seek);
    ic = ctx.format_context(slot_demuxer);
    if (!ic) return demux_step::idle;
  }

  if (ctx.demux.queue_attachments_req) queue_attached_picture(ctx, ic.get());
  if (ctx.user.abort_request) return demux_step::idle;
  if (over_byte_limit(ctx)) return demux_step::over_byte_limit;
  if (queues_satisfied(ctx, ic.get())) return demux_step::idle;

  if (ctx.demux.eof == eof_reading) {
    auto packet = std::make_unique<av_packet>();
    const int ret = dmx->read(packet->pkt);
    if (ret < 0) {
      ic = ctx.format_context(slot_demuxer);
      const int64_t pos = ic && ic->pb ? avio_tell(ic->pb) : -1;
      // A source aborted for a switch or a new location is not at its end.
      if (ret == AVERROR_EOF && !ctx.user.source_interrupted && !ctx.user.reopen_request) {
        ctx.demux.eof = eof_reached;
        ctx.demux.demux_state = demux_end_of_input;
      } else if (ret == mem.last_error && pos == mem.last_error_pos) {
        // The same error at the same place again: the input ends here.
        ctx.demux.eof = eof_reached;
        ctx.demux.demux_state = demux_end_of_input;
      }
      mem.last_error = ret;
      mem.last_error_pos = pos;
    } else {
      mem.last_error = 0;
      if (mem.seek_pending_log) {
        ENGINE_LOG(log_info, "SEEK 2)seek request done. cost %d ms  ----->>\n",
                 static_cast<int>(platform::tick_count() - mem.seek_start));
        mem.seek_pending_log = false;
      }
      const int index = packet->pkt->stream_index;
      if (index == ctx.get_stream_index(slot_demuxer, stream_audio)) {
        ctx.audio_packets.push(std::move(packet), 1);
      } else if (index == ctx.get_stream_index(slot_demuxer, stream_video) && !is_attached_picture(ic.get(), index)) {
        ctx.video_packets.push(std::move(packet), 1);
      } else if (index == ctx.get_stream_index(slot_demuxer, stream_subtitle)) {
        ctx.subtitle_packets.push(std::move(packet), 1);
      }
      return demux_step::read;
    }
  }
  if (ctx.demux.eof == eof_reached) {
    const int vi = ctx.get_stream_index(slot_demuxer, stream_video);
    const int ai = ctx.get_stream_index(slot_demuxer, stream_audio);
    if (vi >= 0) ctx.video_packets.push_null_packet(vi);
    if (ai >= 0) ctx.audio_packets.push_null_packet(ai);
    ctx.demux.eof = eof_markers_sent;
  }
  return demux_step::idle;
}

void play_threads::demux(play_context* ctx) {
  pthread_setname_np(pthread_self(), "demuxer");
  qel::utils::Role_Claim owner(ctx->demux.role);
  demux_memory mem;
  memory = &mem;
  while (!ctx->user.abort_request && !ctx->user.stop_request) {
    switch (demux_pass(*ctx)) {
      case demux_step::read:
        break;
      case demux_step::over_byte_limit:
        // No count crosses a mark while the bytes fall: look again shortly.
        ctx->wait_demuxer(10);
        break;
      case demux_step::idle:
        // Everything that gives the thread work wakes it; the time-out only
        // bounds what a source may change without telling.
        ctx->wait_demuxer(250);
        break;
    }
  }
  if (demuxer* dmx = ctx->get_demuxer()) dmx->close();
  memory = nullptr;
}

namespace {

template <class Decoder>
void decode_loop(play_context* ctx, Decoder* dec, int type, payload_queue& packets, payload_queue* frames,
                 int max_frames) {
  for (;;) {
    // Back-pressure: decode only while the frame queue has room (stop aborts
    // the packet queue and wakes this wait).
    if (frames && frames->wait_for_room(max_frames, -1, &packets) < 0) break;
    // Waits for a packet or a marker; a consumer that empties its queue has
    // already woken the demux thread (the packet queues' low-water call).
    payload_ptr p;
    if (packets.pop(p, -1) < 0) break;
    if (!dec) continue;
    const int r = dec->decode(p.get());
    if (p->kind == kind_open_stream) {
      ctx->set_decoder_failed(type, r < 0);
    }
  }
}

}  // namespace

void play_threads::video_decode(play_context* ctx) {
  pthread_setname_np(pthread_self(), "vdecoder");
  qel::utils::Role_Claim owner(ctx->video_decode.role);
  decode_loop(ctx, ctx->get_video_decoder(), stream_video, ctx->video_packets, &ctx->video_frames, 5);
}

void play_threads::audio_decode(play_context* ctx) {
  pthread_setname_np(pthread_self(), "adecoder");
  decode_loop(ctx, ctx->get_audio_decoder(), stream_audio, ctx->audio_packets, &ctx->audio_frames, 10);
}

void play_threads::subtitle_decode(play_context* ctx) {
  pthread_setname_np(pthread_self(), "sdecoder");
  decode_loop(ctx, ctx->get_subtitle_decoder(), stream_subtitle, ctx->subtitle_packets, nullptr, 0);
}

int play_threads::check_end(play_context& ctx) { return zorvi::check_end(ctx); }

void play_threads::video_render(play_context* ctx) {
  pthread_setname_np(pthread_self(), "vrender");
  qel::utils::Role_Claim owner(ctx->video_render.role);
  run_video_render(*ctx, ctx->video_out_);
}

void play_threads::audio_render(play_context* ctx) {
  pthread_setname_np(pthread_self(), "arender");
  qel::utils::Role_Claim owner(ctx->audio_render.role);
  run_audio_render(*ctx, ctx->audio_out_);
}

}  // namespace zorvi
