// The FFmpeg audio decoder: audio packets in, decoded frames out on the audio
// frame queue; opening a stream prepares the play context's audio target.
#include "PlayCore/ffmpeg/decode/decoder.h"
#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/decode/decoder_ffmpeg_common.h"
#include "PlayCore/ffmpeg/core/engine_log.h"

#include <cmath>

namespace zorvi {

namespace {

class audio_decoder_ffmpeg : public ffmpeg_decoder<audio_decoder> {
 public:
  audio_decoder_ffmpeg() : ffmpeg_decoder(slot_audio_decoder, stream_audio, AVMEDIA_TYPE_AUDIO) {}
  int open(int stream) override;
  int decode(payload* p) override;

 private:
  void reset_next_pts();
};

int audio_decoder_ffmpeg::open(int stream) {
  play_context* ctx = play_context_;
  if (!ctx) return err_refused;
  int ret = codec_.open(ctx, stream, ctx->settings().audio_codec_name, true, ctx->audio_frames);
  if (ret < 0) return ret;
  stream_index_ = stream;

  // What the audio render thread opens its output with: handed over in the
  // marker, in order with the frames of this stream.
  AVCodecContext* c = codec_.context();
  audio_setup setup;
  const int size = ctx->audio_open_pre(&c->ch_layout, c->ch_layout.nb_channels, c->sample_rate, &setup.target);
  setup.hw_buf_size = size < 0 ? 0 : size;
  // Averages over about audio_diff_avg_nb differences (the weight of the
  // oldest one falls to 1 %).
  const int nb = ctx->settings().audio_diff_avg_nb > 0 ? ctx->settings().audio_diff_avg_nb : 1;
  setup.diff_avg_coef = std::exp(std::log(0.01) / nb);
  setup.diff_threshold =
      setup.target.bytes_per_sec > 0 ? 2.0 * setup.hw_buf_size / setup.target.bytes_per_sec : 0.0;
  ctx->audio_frames.push(std::make_unique<audio_open_marker>(setup), 0);
  return 0;
}

void audio_decoder_ffmpeg::reset_next_pts() {
  play_context* ctx = play_context_;
  ctx->audio_render.next_audio_pts = AV_NOPTS_VALUE;
  format_context_ptr ic = ctx->format_context(slot_audio_decoder);
  if (!ic || !ic->iformat || stream_index_ < 0 || stream_index_ >= static_cast<int>(ic->nb_streams)) return;
  // Formats that cannot seek precisely restart at the stream's start (5.1:
  // read_seek is a private field of the input format, still declared).
  const int imprecise = AVFMT_NOBINSEARCH | AVFMT_NOGENSEARCH | AVFMT_NO_BYTE_SEEK;
  AVStream* st = ic->streams[stream_index_];
  if ((ic->iformat->flags & imprecise) && !ic->iformat->read_seek && st->start_time != AV_NOPTS_VALUE) {
    const int rate = codec_.context() ? codec_.context()->sample_rate : 0;
    if (rate > 0) ctx->audio_render.next_audio_pts = av_rescale_q(st->start_time, st->time_base, AVRational{1, rate});
  }
}

int audio_decoder_ffmpeg::decode(payload* p) {
  if (!p) return err_refused;
  play_context* ctx = play_context_;
  if (!ctx) return err_refused;
  int result = 0;
  if (p->kind == kind_open_stream) return open(p->stream_index());
  if (p->kind == kind_close_stream) return close();
  if (p->kind == kind_flush) {
    codec_.handle_control(ctx, p, result);
    if (codec_.context()) reset_next_pts();
    return result;
  }
  if (codec_.handle_control(ctx, p, result)) return result;
  if (p->type != type_packet || !codec_.context()) return 0;

  AVPacket* pkt = static_cast<av_packet*>(p)->pkt;
  if (pkt->stream_index == -1) return 0;
  if (p->serial != ctx->audio_packets.serial()) return 0;  // queued before a seek

  const bool drain = !pkt->data && pkt->size == 0;
  const AVRational tb = codec_.context()->pkt_timebase;
  int ret = codec_.decode_packet(drain ? nullptr : pkt, frame_, [&](AVFrame* f) {
    auto out = std::make_unique<av_frame>();
    av_frame_move_ref(out->frame, f);
    out->frame->time_base = tb;
    out->pts = out->frame->pts == AV_NOPTS_VALUE ? NAN : out->frame->pts * av_q2d(tb);
    if (out->frame->sample_rate > 0) out->duration = double(out->frame->nb_samples) / out->frame->sample_rate;
    out->serial = p->serial;
    ctx->audio_frames.push(std::move(out), 0);
  });
  if (drain) ctx->audio_decode.audio_finished_serial = p->serial;
  if (ret < 0) ENGINE_LOG(log_debug, "audio decoder: packet dropped ret %d (%s)", ret, engine_error_text(ret).c_str());
  return 0;
}

}  // namespace

std::unique_ptr<audio_decoder> create_audio_decoder(int kind) {
  if (kind != 0) return nullptr;
  return std::make_unique<audio_decoder_ffmpeg>();
}

}  // namespace zorvi
