/*
 * Scales and converts pictures with libswscale into a rectangle of the caller's picture. scale
 * checks the rectangle, then either stretches planar YUV into mid_ and passes that to convert, or
 * passes the source straight on; convert decides how to keep the neighbouring pixels intact.
 * Contexts and buffers stay in the object and are remade when sizes, formats or flags change, so a
 * run of equal frames reuses them. Because calls share this state, one object serves one call at a
 * time.
 */
#include "platform/scale/picture_scaler.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <cstring>

namespace platform {
namespace {

// Unlisted values, unspecified among them, take swscale's default, which is the BT.601 table.
int sws_matrix(int colorspace) {
  switch (colorspace) {
    case AVCOL_SPC_BT709: return SWS_CS_ITU709;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M: return SWS_CS_ITU601;
    case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
    case AVCOL_SPC_FCC: return SWS_CS_FCC;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
    default: return SWS_CS_DEFAULT;
  }
}

bool planar_yuv(AVPixelFormat f) { return f == AV_PIX_FMT_YUV420P || f == AV_PIX_FMT_YUV410P; }

constexpr int block = 16;  // pixels swscale's unscaled paths write at once

}  // namespace

// Keeps the context while all parameters match the last call, else remakes it; null when swscale
// refuses. The parameters are stored even then, but the test of ctx makes the next call try again.
SwsContext* picture_scaler::scaler::get(int sw, int sh, AVPixelFormat sf, int dw, int dh,
                                        AVPixelFormat df, int fl) {
  if (ctx && sw == src_w && sh == src_h && sf == src_f && dw == dst_w && dh == dst_h &&
      df == dst_f && fl == flags)
    return ctx;
  sws_freeContext(ctx);
  ctx = sws_getContext(sw, sh, sf, dw, dh, df, fl, nullptr, nullptr, nullptr);
  src_w = sw;
  src_h = sh;
  src_f = sf;
  dst_w = dw;
  dst_h = dh;
  dst_f = df;
  flags = fl;
  colorspace = -1;  // a new context starts with swscale's default matrix
  return ctx;
}

// Needs a context from get. The call into swscale is skipped while matrix and range stay the same;
// get's reset of colorspace makes a new context receive them.
void picture_scaler::scaler::set_matrix(int cs, bool full) {
  if (cs == colorspace && full == full_range) return;
  // Only the source range follows full; the output is full range. Brightness is 0, contrast and
  // saturation are 1.0 in 16.16 fixed point.
  sws_setColorspaceDetails(ctx, sws_getCoefficients(sws_matrix(cs)), full ? 1 : 0,
                           sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
  colorspace = cs;
  full_range = full;
}

bool picture_scaler::image::ensure(int width, int height, AVPixelFormat format) {
  if (data[0] && width == w && height == h && format == f) return true;
  // All planes share one allocation, so freeing the first frees them all. The pointer is nulled as
  // well, which keeps the destructor from freeing it twice.
  av_freep(&data[0]);
  w = h = 0;
  if (av_image_alloc(data, strides, width, height, format, 32) < 0) return false;
  w = width;
  h = height;
  f = format;
  return true;
}

picture_scaler::image::~image() { av_freep(&data[0]); }

picture_scaler::~picture_scaler() {
  sws_freeContext(to_yuv_.ctx);
  sws_freeContext(to_rgb_.ctx);
}

bool picture_scaler::convert(scaler& s, const uint8_t* const src[4], const int src_strides[4],
                             AVPixelFormat src_format, int src_width, int src_height,
                             const target& dst, int flags, int colorspace, bool full_range) {
  SwsContext* c = s.get(src_width, src_height, src_format, dst.width, dst.height, dst.format,
                        flags);
  if (!c) return false;
  s.set_matrix(colorspace, full_range);
  const int bpp = dst.format == AV_PIX_FMT_BGR24 ? 3 : 4;
  // Widened before multiplying, so that a large top times stride does not overflow int.
  uint8_t* origin = dst.bits + static_cast<size_t>(dst.top) * dst.stride + dst.left * bpp;
  uint8_t* out[4] = {origin};
  const int out_strides[4] = {dst.stride};
  if (dst.width % block == 0) {
    sws_scale(c, src, src_strides, 0, src_height, out, out_strides);
    return true;
  }
  const size_t row_bytes = static_cast<size_t>(dst.width) * bpp;
  const size_t strip = static_cast<size_t>(block) * bpp;
  // At 4 bytes a pixel, a width of 100 at left 0 has row_bytes 400 and strip 64: a stride of 464
  // or more has room to save and restore, while 400 goes through a scratch picture 112 wide.
  if (static_cast<size_t>(dst.stride) >= (dst.left * bpp) + row_bytes + strip) {
    strip_.resize(strip * dst.height);
    for (int y = 0; y < dst.height; ++y)
      std::memcpy(strip_.data() + y * strip, origin + static_cast<size_t>(y) * dst.stride + row_bytes,
                  strip);
    sws_scale(c, src, src_strides, 0, src_height, out, out_strides);
    for (int y = 0; y < dst.height; ++y)
      std::memcpy(origin + static_cast<size_t>(y) * dst.stride + row_bytes, strip_.data() + y * strip,
                  strip);
    return true;
  }
  if (!scratch_.ensure((dst.width + block - 1) / block * block, dst.height, dst.format))
    return false;
  sws_scale(c, src, src_strides, 0, src_height, scratch_.data, scratch_.strides);
  // Row by row, since the strides differ; row_bytes leaves the padding columns behind.
  for (int y = 0; y < dst.height; ++y)
    std::memcpy(origin + static_cast<size_t>(y) * dst.stride,
                scratch_.data[0] + static_cast<size_t>(y) * scratch_.strides[0], row_bytes);
  return true;
}

bool picture_scaler::scale(const uint8_t* const src[4], const int src_strides[4],
                           AVPixelFormat src_format, int src_width, int src_height,
                           const target& dst, bool linear, int colorspace, bool full_range) {
  const int bpp = dst.format == AV_PIX_FMT_BGR24 ? 3 : 4;
  // The right edge is checked in bytes against the stride, as target carries no picture width;
  // padding at the row's end therefore counts as part of the picture.
  if (src_width <= 0 || src_height <= 0 || dst.width <= 0 || dst.height <= 0 || dst.left < 0 ||
      dst.top < 0 || dst.top + dst.height > dst.rows ||
      static_cast<int64_t>(dst.left + dst.width) * bpp > dst.stride)
    return false;
  const int flags = linear ? SWS_BILINEAR : SWS_POINT;
  const bool scaled = src_width != dst.width || src_height != dst.height;
  // 640x480 to 1280x720 takes two passes; to a width of 1000, no multiple of 16, it takes one.
  if (planar_yuv(src_format) && scaled && dst.width % block == 0) {
    SwsContext* a = to_yuv_.get(src_width, src_height, src_format, dst.width, dst.height,
                                AV_PIX_FMT_YUV420P, flags);
    if (!a || !mid_.ensure(dst.width, dst.height, AV_PIX_FMT_YUV420P)) return false;
    sws_scale(a, src, src_strides, 0, src_height, mid_.data, mid_.strides);
    // Sizes are equal now, so this pass only converts. The matrix matters here alone, as the first
    // pass stays in YUV.
    return convert(to_rgb_, mid_.data, mid_.strides, AV_PIX_FMT_YUV420P, dst.width, dst.height,
                   dst, flags, colorspace, full_range);
  }
  return convert(to_rgb_, src, src_strides, src_format, src_width, src_height, dst, flags,
                 colorspace, full_range);
}

}  // namespace platform
