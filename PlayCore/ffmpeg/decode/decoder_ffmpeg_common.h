#pragma once
// What the three FFmpeg decoders share: opening a stream of their slot with a
// codec context of their own, closing it, and the control payloads.
#include "PlayCore/ffmpeg/decode/decoder.h"
#include "PlayCore/ffmpeg/play/play_context.h"

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace zorvi {

class ffmpeg_codec {
 public:
  ffmpeg_codec(int slot, int type, AVMediaType media_type) : slot_(slot), type_(type), media_type_(media_type) {}
  ~ffmpeg_codec() { free_context(); }

  // The common open steps; on success the decoder table holds `stream` and
  // the frame queue is started with a stream-index marker. 0 or negative.
  int open(play_context* ctx, int stream, const std::string& forced_name, bool threaded,
           payload_queue& frames);
  // 0, or -1 when nothing is open. The codec context is freed in any case.
  int close(play_context* ctx);
  // Control kinds 1 to 4; true when `p` was one of them.
  bool handle_control(play_context* ctx, payload* p, int& result);
  // Sends one packet (null = drain) and hands every frame to `on_frame`.
  // Returns the number of frames, or a negative error of the send.
  template <class OnFrame>
  int decode_packet(const AVPacket* pkt, AVFrame* frame, OnFrame on_frame);

  AVCodecContext* context() const { return codec_; }
  int stream() const { return stream_; }
  void free_context() { avcodec_free_context(&codec_); }

 private:
  int slot_;
  int type_;
  AVMediaType media_type_;
  int stream_ = -1;
  AVCodecContext* codec_ = nullptr;
  bool drained_ = false;
};

// A decoder of one of the three interfaces over an ffmpeg_codec.
template <class Interface>
class ffmpeg_decoder : public Interface {
 public:
  ffmpeg_decoder(int slot, int type, AVMediaType media_type)
      : codec_(slot, type, media_type), frame_(av_frame_alloc()) {}
  ~ffmpeg_decoder() override {
    ffmpeg_decoder::close();
    av_frame_free(&frame_);
  }
  int close() override {
    const int r = codec_.close(this->play_context_);
    this->stream_index_ = -1;
    return r;
  }

 protected:
  ffmpeg_codec codec_;
  AVFrame* frame_;
};

template <class OnFrame>
int ffmpeg_codec::decode_packet(const AVPacket* pkt, AVFrame* frame, OnFrame on_frame) {
  if (!codec_) return 0;
  if (pkt && drained_) {
    // A drained decoder refuses data until it is flushed.
    avcodec_flush_buffers(codec_);
    drained_ = false;
  }
  if (!pkt && drained_) return 0;
  int ret = avcodec_send_packet(codec_, pkt);
  if (ret < 0 && ret != AVERROR(EAGAIN)) return ret;
  if (!pkt) drained_ = true;
  int frames = 0;
  for (;;) {
    int r = avcodec_receive_frame(codec_, frame);
    if (r < 0) break;  // EAGAIN, EOF or a decoding error: nothing more now
    ++frames;
    on_frame(frame);
    av_frame_unref(frame);
  }
  return frames;
}

}  // namespace zorvi
