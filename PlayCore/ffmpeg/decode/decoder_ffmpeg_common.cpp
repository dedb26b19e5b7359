/*
 * Ties one stream of a slot to a codec context and unties it again. open() configures and opens
 * the context first, and enters the stream in the decoder table and starts the frame queue only
 * once nothing more can fail. Control payloads act on that context in between, and close() clears
 * the table entry before the context goes.
 */
#include "PlayCore/ffmpeg/decode/decoder_ffmpeg_common.h"

#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/core/engine_log.h"
#include "PlayCore/ffmpeg/decode/decoder_threads.h"

extern "C" {
#include <libavutil/dict.h>
}

#include <string>
#include <thread>

namespace zorvi {

int ffmpeg_codec::open(play_context* ctx, int stream, const std::string& forced_name, bool threaded,
                       payload_queue& frames) {
  if (!ctx) return err_refused;
  format_context_ptr ic = ctx->format_context(slot_);
  if (!ic || stream < 0 || stream >= static_cast<int>(ic->nb_streams)) return err_refused;
  AVStream* st = ic->streams[stream];
  if (st->codecpar->codec_type != media_type_) return err_refused;
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  // A forced name replaces the lookup by codec id; an unknown name ends in err_failed, with no
  // return to the decoder found by id.
  if (!forced_name.empty()) codec = avcodec_find_decoder_by_name(forced_name.c_str());
  if (!codec) return err_failed;

  // The checks above leave an already open codec alone; from here on a failure leaves none.
  free_context();
  codec_ = avcodec_alloc_context3(codec);
  if (!codec_) return AVERROR(ENOMEM);
  int ret = avcodec_parameters_to_context(codec_, st->codecpar);
  if (ret < 0) {
    free_context();
    return ret;
  }
  codec_->pkt_timebase = st->time_base;
  codec_->codec_id = codec->id;
  codec_->workaround_bugs = 1;
  codec_->lowres = 0;
  codec_->error_concealment = ctx->settings().error_concealment;

  AVDictionary* opts = nullptr;
  if (threaded) {
    int threads = 0;
    if (media_type_ == AVMEDIA_TYPE_VIDEO)
      threads = video_decoder_threads(st->codecpar->width, st->codecpar->height,
                                      av_q2d(av_guess_frame_rate(ic.get(), st, nullptr)),
                                      std::thread::hardware_concurrency());
    // Audio keeps threads at 0 and so gets "auto", as does video of unknown size.
    av_dict_set(&opts, "threads", threads > 0 ? std::to_string(threads).c_str() : "auto", 0);
  }
  ret = avcodec_open2(codec_, codec, &opts);
  av_dict_free(&opts);
  if (ret < 0) {
    ENGINE_LOG(log_info, "decoder: avcodec_open2 failed for stream %d ret %d (%s)", stream, ret,
               engine_error_text(ret).c_str());
    free_context();
    return ret;
  }
  drained_ = false;
  stream_ = stream;
  ctx->set_stream_index(slot_, type_, stream);
  frames.start();
  frames.push_stream_marker(kind_stream_index, stream);
  return 0;
}

int ffmpeg_codec::close(play_context* ctx) {
  // Both are tested because a failed open can free the context while stream_ still holds the
  // earlier number.
  const bool was_open = stream_ >= 0 && codec_;
  if (was_open && ctx) {
    format_context_ptr ic = ctx->format_context(slot_);
    if (ic && stream_ < static_cast<int>(ic->nb_streams) &&
        ic->streams[stream_]->codecpar->codec_type == media_type_) {
      ic->streams[stream_]->discard = AVDISCARD_ALL;
    }
    ctx->set_stream_index(slot_, type_, -1);
  }
  free_context();
  stream_ = -1;
  return was_open ? 0 : err_refused;
}

bool ffmpeg_codec::handle_control(play_context* ctx, payload* p, int& result) {
  result = 0;
  switch (p->kind) {
    case kind_flush:
      if (codec_) avcodec_flush_buffers(codec_);
      // After a flush the codec takes data again, so decode_packet() need not flush a second time.
      drained_ = false;
      return true;
    case kind_segment_switch:
      ctx->substitute_av_fmt_ctx(slot_, 0);
      return true;
    default:
      return false;  // open and close are the decoder's own
  }
}

}  // namespace zorvi
