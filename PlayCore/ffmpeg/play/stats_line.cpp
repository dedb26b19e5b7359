/*
 * Builds the one-line playback status from the play context's clocks, packet queues, drop counts
 * and source, and posts it back to the context. gate_ is asked twice: first whether a line is due,
 * then whether the finished text should go out.
 */
#include "PlayCore/ffmpeg/play/stats_line.h"

#include "PlayCore/ffmpeg/core/engine_log.h"
#include "PlayCore/ffmpeg/decode/decoder.h"
#include "PlayCore/ffmpeg/play/play_context.h"
#include "PlayCore/ffmpeg/source/source.h"

#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdio>

extern "C" {
#include <libavutil/time.h>
}

namespace zorvi {

void stats_line::post(bool at_once) {
  const int64_t now = av_gettime();
  // Nothing to tell before the media is open (its duration line comes first).
  const int demux = ctx_.demux.demux_state;
  // at_once skips only the due() test; the window and the demux state must still fit, and
  // changed() below can still hold the line back.
  if (!ctx_.host.main_window || !(at_once || gate_.due(now)) || (demux != demux_opened && demux != demux_end_of_input))
    return;
  const bool has_audio = ctx_.get_stream_index(slot_video_render, stream_audio) >= 0;
  const bool has_video = ctx_.get_stream_index(slot_video_render, stream_video) >= 0;
  // With both streams, positive means the sound is ahead: audio at 12.50 and video at 12.42 give
  // 0.080. With one stream the master clock stands in for the missing side.
  double av_diff = 0.0;
  if (has_audio && has_video)
    av_diff = ctx_.audio_clock_.get() - ctx_.video_clock_.get();
  else if (has_video)
    av_diff = ctx_.get_master_clock() - ctx_.video_clock_.get();
  else if (has_audio)
    av_diff = ctx_.get_master_clock() - ctx_.audio_clock_.get();
  // A clock without a value yields NaN, which is shown as zero.
  if (std::isnan(av_diff)) av_diff = 0.0;

  const double position = ctx_.get_position();
  // The member limits the report to once per object, the static flag to once per process.
  static std::atomic<bool> first_time_written{false};
  if (!first_time_reported_ && !std::isnan(ctx_.get_master_clock())) {
    first_time_reported_ = true;
    if (!first_time_written.exchange(true)) ENGINE_LOG(log_status, "ID_FIRSTTIME: %.2f seconds\n", position);
  }
  std::shared_ptr<source> src = ctx_.current_source();
  const double ca = src ? src->download_position() / 1024.0 / 1024.0 : 0.0;
  const double sz = src ? src->total_size() / 1024.0 / 1024.0 : 0.0;
  int64_t faulty_dts = 0, faulty_pts = 0;
  if (has_video)
    if (const video_decoder* vd = ctx_.get_video_decoder()) vd->faulty_timestamps(faulty_dts, faulty_pts);

  char line[1024];
  std::snprintf(line, sizeof line,
                "ID_ST %.0f %s:%7.3f fd=%4d aq=%d_%d vq=%d_%d ca=%6.1fMB sz=%.1fMB bf=%6.1fMB f=%" PRId64 "/%" PRId64
                "   \r",
                position, stats_label(has_audio, has_video), av_diff,
                ctx_.video_render.late_drops + ctx_.video_decode.early_drops, ctx_.audio_packets.size(),
                ctx_.audio_packets.pushed(), ctx_.video_packets.size(), ctx_.video_packets.pushed(), ca, sz, 0.0,
                faulty_dts, faulty_pts);
  if (gate_.changed(line, now)) ctx_.post_status_text(line);
}

// Both conditions must hold: a video stream still selected in the render slot gives false even
// when it no longer works.
bool play_without_pictures(const play_context& ctx) {
  return !ctx.has_working_stream(stream_video) && ctx.get_stream_index(slot_video_render, stream_video) < 0;
}

}  // namespace zorvi
