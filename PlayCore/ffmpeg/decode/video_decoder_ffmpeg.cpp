// The FFmpeg video decoder: pictures with their time, duration, position and
// aspect on the video frame queue; pictures already too late are dropped.
#include "PlayCore/ffmpeg/decode/decoder.h"
#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/decode/decoder_ffmpeg_common.h"
#include "PlayCore/ffmpeg/core/engine_log.h"
#include "PlayCore/ffmpeg/core/stat_vars.h"
#include "PlayCore/ffmpeg/play/video_timing.h"


#include <atomic>
#include <cmath>

namespace zorvi {

namespace {

// decode() sorts the payloads: open and close markers go to this class, other control kinds to the
// shared codec, and packets to decode_packet(), which queues pictures stamped with the serial of
// their packet.
class video_decoder_ffmpeg : public ffmpeg_decoder<video_decoder> {
 public:
  video_decoder_ffmpeg() : ffmpeg_decoder(slot_video_decoder, stream_video, AVMEDIA_TYPE_VIDEO) {}
  int open(int stream) override;
  int decode(payload* p) override;
  void set_pair(int first, int second) override {
    pair_[0] = first;
    pair_[1] = second;
  }
  void faulty_timestamps(int64_t& dts, int64_t& pts) const override {
    dts = faulty_dts_;
    pts = faulty_pts_;
  }

 private:
  int decode_packet(payload* p);

  int pair_[2] = {0, 0};
  // Copies of the codec context's counters for the statistics line.
  std::atomic<int64_t> faulty_dts_{0};
  std::atomic<int64_t> faulty_pts_{0};
};

int video_decoder_ffmpeg::open(int stream) {
  play_context* ctx = play_context_;
  if (!ctx) return err_refused;
  int ret = codec_.open(ctx, stream, ctx->settings().video_codec_name, true, ctx->video_frames);
  if (ret < 0) return ret;
  stream_index_ = stream;
  // Set only after a successful open; it asks the demux side to queue the stream's attached
  // pictures.
  ctx->demux.queue_attachments_req = 1;
  return 0;
}

int video_decoder_ffmpeg::decode(payload* p) {
  if (!p) return err_refused;
  play_context* ctx = play_context_;
  if (!ctx) return err_refused;
  if (p->kind == kind_open_stream) return open(p->stream_index());
  if (p->kind == kind_close_stream) return close();
  int result = 0;
  if (codec_.handle_control(ctx, p, result)) return result;
  if (p->type != type_packet) return 0;
  return decode_packet(p);
}

int video_decoder_ffmpeg::decode_packet(payload* p) {
  play_context* ctx = play_context_;
  AVCodecContext* c = codec_.context();
  if (!c) return 0;
  // Filled together with the stream and held to the end of the call, since st and the FFmpeg
  // guesses below belong to this format context.
  format_context_ptr ic;
  AVStream* st = ctx->get_stream(slot_video_decoder, stream_video, &ic);
  if (!st) return 0;
  AVPacket* pkt = static_cast<av_packet*>(p)->pkt;
  if (pkt->stream_index == -1) return 0;

  ctx->video_decode.r_frame_rate_num = st->r_frame_rate.num;
  ctx->video_decode.r_frame_rate_den = st->r_frame_rate.den;
  const AVRational frame_rate = av_guess_frame_rate(ic.get(), st, nullptr);
  const AVRational tb = st->time_base;
  const play_settings& cfg = ctx->settings();
  // A packet with neither data nor size stands for the end of the stream and is sent on as null,
  // which makes the codec give out the pictures it still holds.
  const bool drain = !pkt->data && pkt->size == 0;
  // The sound of the serial waits longer for a picture that is on its way
  // (a loaded machine may take over half a second for the first one).
  if (ctx->video_decode.video_coming_serial != p->serial) ctx->video_decode.video_coming_serial = p->serial;

  int pictures = 0;
  int ret = codec_.decode_packet(drain ? nullptr : pkt, frame_, [&](AVFrame* f) {
    const int64_t pts = choose_picture_pts(cfg.decoder_reorder_pts, f->best_effort_timestamp, f->pkt_dts, f->pts);
    f->pts = pts;
    // NAN marks an unknown time. Otherwise a pts of 2000 with a time base of 1/1000 gives 2.0
    // seconds.
    const double dpts = pts == AV_NOPTS_VALUE ? NAN : pts * av_q2d(tb);
    f->sample_aspect_ratio = av_guess_sample_aspect_ratio(ic.get(), st, f);

    // A positive framedrop allows dropping under every master clock, a negative one only while
    // video is not the master, and 0 forbids it.
    const bool may_drop = cfg.framedrop > 0 || (cfg.framedrop && ctx->get_master_sync_type() != sync_video_master);
    if (may_drop && pts != AV_NOPTS_VALUE) {
      ASSERT_OWNER_THREAD(ctx->video_decode.role);
      // Negative when the picture is behind the master clock: a picture for 9.9 s at clock 10.0 s
      // gives -0.1.
      const double diff = dpts - ctx->get_master_clock();
      if (drop_early(diff, cfg.nosync_threshold, ctx->video_decode.frame_last_filter_delay,
                     p->serial == ctx->video_clock_.serial(), ctx->video_packets.size() > 0)) {
        ++stat_vars::instance()->counter_b;
        ++ctx->video_decode.early_drops;
        // Leaving the callback skips this picture only; the codec loop unreferences the frame and
        // fetches the next one.
        return;
      }
    }
    auto out = std::make_unique<av_frame>();
    out->pts = dpts;
    // The duration is the inverse of the frame rate: 25/1 gives 1/25, or 0.04 seconds. An unknown
    // rate gives 0.
    out->duration = frame_rate.num && frame_rate.den ? av_q2d(AVRational{frame_rate.den, frame_rate.num}) : 0.0;
    out->pos = f->pkt_pos;
    out->sar_num = f->sample_aspect_ratio.num;
    out->sar_den = f->sample_aspect_ratio.den;
    out->width = f->width;
    out->height = f->height;
    out->serial = p->serial;
    // Must come before the push, so that a picture that could not be shared never reaches the
    // queue or the count.
    int r = out->share_picture(f);
    if (r < 0) {
      ENGINE_LOG(log_debug | log_debug_channel, "copy_video_picture failed: %d", r);
      return;
    }
    ++pictures;
    ctx->video_frames.push(std::move(out), 0);
  });
  // Records which serial has been drained, once its last pictures have been queued.
  if (drain) ctx->video_decode.video_finished_serial = p->serial;
  // Copied after decoding on this thread, so that faulty_timestamps() can be called from others
  // without touching the codec context.
  faulty_dts_ = c->pts_correction_num_faulty_dts;
  faulty_pts_ = c->pts_correction_num_faulty_pts;
  if (ret < 0) return ret;
  // Gives 1 when at least one picture was queued; a packet whose pictures were all dropped counts
  // like one that produced none.
  return pictures > 0 ? 1 : 0;
}

}  // namespace

std::unique_ptr<video_decoder> create_video_decoder(int type) {
  if (type != 0) return nullptr;
  return std::make_unique<video_decoder_ffmpeg>();
}

}  // namespace zorvi
