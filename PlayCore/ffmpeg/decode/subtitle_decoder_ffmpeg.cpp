// The FFmpeg subtitle decoder: bitmap subtitles go to the subtitle frame
// queue with their time; text subtitles are decoded and dropped.
#include "PlayCore/ffmpeg/decode/decoder.h"
#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/decode/decoder_ffmpeg_common.h"

namespace zorvi {

namespace {

class subtitle_decoder_ffmpeg : public ffmpeg_decoder<subtitle_decoder> {
 public:
  subtitle_decoder_ffmpeg() : ffmpeg_decoder(slot_subtitle_decoder, stream_subtitle, AVMEDIA_TYPE_SUBTITLE) {}

  int open(int stream) override {
    play_context* ctx = play_context_;
    if (!ctx) return err_refused;
    int ret = codec_.open(ctx, stream, ctx->settings().subtitle_codec_name, false, ctx->subtitle_frames);
    // On failure stream_index_ is left as it was; it changes only once the codec is open.
    if (ret < 0) return ret;
    stream_index_ = stream;
    return 0;
  }
  int decode(payload* p) override;
};

int subtitle_decoder_ffmpeg::decode(payload* p) {
  if (!p) return err_refused;
  play_context* ctx = play_context_;
  if (!ctx) return err_refused;
  if (p->kind == kind_open_stream) {
    // The result of opening or closing is not passed on: decode() returns 0 for these markers even
    // when they fail.
    open(p->stream_index());
    return 0;
  }
  if (p->kind == kind_close_stream) {
    close();
    return 0;
  }
  int result = 0;
  if (codec_.handle_control(ctx, p, result)) return 0;
  AVCodecContext* c = codec_.context();
  if (p->type != type_packet || !c) return 0;
  AVPacket* pkt = static_cast<av_packet*>(p)->pkt;
  // Packets without data stop here, so this decoder is not drained at the end of a stream.
  if (!pkt->data || pkt->size <= 0) return 0;

  auto out = std::make_unique<av_subtitle>();
  double time = 0.0;
  // Packet time in seconds: a pts of 180000 with a time base of 1/90000 gives 2.0. Without a pts
  // the time stays 0.
  if (pkt->pts != AV_NOPTS_VALUE) time = pkt->pts * av_q2d(c->pkt_timebase);
  int got = 0;
  avcodec_decode_subtitle2(c, &out->sub, &got, pkt);
  // Format 0 marks bitmap subtitles; anything else is not queued.
  if (got && out->sub.format == 0) {
    // The decoder's own time, in microseconds, wins over the packet's: 2500000 gives 2.5 seconds.
    if (out->sub.pts != AV_NOPTS_VALUE) time = out->sub.pts / 1000000.0;
    out->pts = time;
    out->serial = p->serial;
    ctx->subtitle_frames.push(std::move(out), 0);
  }
  return 0;
}

}  // namespace

std::unique_ptr<subtitle_decoder> create_subtitle_decoder(int type) {
  if (type != 0) return nullptr;
  return std::make_unique<subtitle_decoder_ffmpeg>();
}

}  // namespace zorvi
