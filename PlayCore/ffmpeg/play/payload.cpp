/*
 * Owns and releases what travels between the playing threads. A bare payload frees its `data` by
 * type, while the packet, frame and subtitle classes leave `data` null and free their own members.
 * A frame's picture either owns a copied image or borrows the planes of `frame`, and
 * `shared_image_` records which, so that free_image knows whether to free or just forget them.
 */
#include "PlayCore/ffmpeg/play/payload.h"

#include "PlayCore/ffmpeg/core/engine_errors.h"

#include <cstring>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
}

namespace zorvi {

// Frees through plane 0 alone, so the planes of the copy must lie in one allocation that starts
// there.
void VideoPicture::free_eq_copy() {
  av_freep(&eq_data[0]);
  for (int i = 0; i < 4; ++i) {
    eq_data[i] = nullptr;
    eq_linesize[i] = 0;
  }
  adjusted = 0;
}

payload::payload(int kind_, int type_, void* data_) : kind(kind_), type(type_), data(data_) {}

std::unique_ptr<payload> payload::stream_marker(int kind, int stream_index) {
  return std::make_unique<payload>(kind, type_none, new int(stream_index));
}

payload::~payload() {
  if (!data) return;
  switch (type) {
    case type_ffmpeg_packet:
    case type_ffmpeg_packet2: {
      auto* p = static_cast<AVPacket*>(data);
      av_packet_free(&p);
      break;
    }
    case type_ffmpeg_frame:
    case type_ffmpeg_frame2: {
      auto* f = static_cast<AVFrame*>(data);
      av_frame_free(&f);
      break;
    }
    default:
      // The only other owned data is a marker's stream index.
      delete static_cast<int*>(data);
      break;
  }
}

// The type test matters because `data` of another type points to an FFmpeg struct, not to an int.
int payload::stream_index() const {
  if (type != type_none || !data) return no_stream;
  return *static_cast<const int*>(data);
}

av_frame* payload::as_frame() {
  return type == type_frame ? static_cast<av_frame*>(this) : nullptr;
}

av_packet::av_packet() : payload(kind_data, type_packet), pkt(av_packet_alloc()) {
  if (!pkt) throw std::bad_alloc();
}

av_packet::~av_packet() { av_packet_free(&pkt); }

int av_packet::size() const { return pkt->size; }

av_frame::av_frame() : payload(kind_data, type_frame), frame(av_frame_alloc()) {
  if (!frame) throw std::bad_alloc();
}

av_frame::~av_frame() {
  // For a shared picture this may free the planes it points to; free_image then clears the
  // pointers without reading through them.
  av_frame_free(&frame);
  free_image();
}

void av_frame::free_image() {
  if (shared_image_) {
    std::memset(picture.data, 0, sizeof picture.data);  // the planes belong to `frame`
    shared_image_ = false;
  } else {
    av_freep(&picture.data[0]);
  }
  picture.free_eq_copy();
}

int av_frame::copy_picture(const AVFrame* src) {
  if (!src || !src->data[0]) return err_refused;
  free_image();
  // Clear the block (the equaliser copy went with the old image).
  picture.pts = 0.0;
  picture.pos = 0;
  picture.sar_num = picture.sar_den = 0;
  picture.format = 0;
  std::memset(picture.data, 0, sizeof picture.data);
  std::memset(picture.linesize, 0, sizeof picture.linesize);
  picture.width = picture.height = picture.d_width = picture.d_height = 0;

  auto fmt = static_cast<AVPixelFormat>(src->format);
  // Alignment 1 packs the rows without padding. The planes form one block starting at data[0],
  // which is why free_image frees just that pointer.
  if (av_image_alloc(picture.data, picture.linesize, src->width, src->height, fmt, 1) < 0) return err_failed;
  av_image_copy(picture.data, picture.linesize, const_cast<const uint8_t**>(src->data), src->linesize,
                fmt, src->width, src->height);
  fill_picture(src);
  return 0;
}

int av_frame::share_picture(const AVFrame* src) {
  if (!src || !src->data[0]) return err_refused;
  free_image();
  // av_frame_ref needs an empty destination, so the previous reference is dropped first.
  av_frame_unref(frame);
  if (av_frame_ref(frame, src) < 0) return err_failed;
  for (int i = 0; i < 4; ++i) {
    picture.data[i] = frame->data[i];
    picture.linesize[i] = frame->linesize[i];
  }
  // Set after the reference succeeded: after a failure plane 0 is null and there is nothing to
  // free.
  shared_image_ = true;
  fill_picture(src);
  return 0;
}

// Time, position and display size come from this payload's own fields, so the caller must set
// those before copying or sharing a picture.
void av_frame::fill_picture(const AVFrame* src) {
  picture.width = src->width;
  picture.height = src->height;
  picture.sar_num = src->sample_aspect_ratio.num;
  picture.sar_den = src->sample_aspect_ratio.den;
  picture.pts = pts;
  picture.pos = pos;
  picture.format = src->format;
  picture.d_width = width;
  picture.d_height = height;
}

// Zeroed so that avsubtitle_free finds no rectangles when no subtitle was ever decoded into it.
av_subtitle::av_subtitle() : payload(kind_data, type_subtitle) { std::memset(&sub, 0, sizeof sub); }

av_subtitle::~av_subtitle() { avsubtitle_free(&sub); }

}  // namespace zorvi
