#pragma once
// The scaler behind the video stand-ins (StretchRect, the GDI output's
// conversion): converts a picture into a rectangle of a 32-bit B, G, R, X or
// 24-bit B, G, R picture, writing exactly that rectangle.
//
// - swscale's SIMD output stages write whole blocks of pixels: for a width
//   that is not a multiple of 16 they overwrite up to 15 pixels right of the
//   rectangle (measured: unscaled YUV to RGB, RGB shuffles, and scaled output
//   at widths of 8n + 4). With room in the row those pixels are saved and put
//   back; without it (the rectangle ends at the picture's right edge, where
//   the last row would run past the memory) the conversion goes through a
//   padded scratch picture that is copied out.
// - Planar YUV is stretched in YUV first and converted at the destination
//   size, which costs about a fifth less than swscale's one-pass scaled
//   conversion to RGB.
extern "C" {
#include <libavutil/pixfmt.h>
}

#include <cstdint>
#include <vector>

struct SwsContext;

namespace platform {

class picture_scaler {
 public:
  picture_scaler() = default;
  ~picture_scaler();
  picture_scaler(const picture_scaler&) = delete;
  picture_scaler& operator=(const picture_scaler&) = delete;

  // Where the picture goes: a rectangle of a destination picture whose
  // memory is stride x rows bytes.
  struct target {
    uint8_t* bits = nullptr;
    int stride = 0;
    int rows = 0;
    AVPixelFormat format = AV_PIX_FMT_BGR0;  // or AV_PIX_FMT_BGR24
    int left = 0, top = 0, width = 0, height = 0;
  };

  // colorspace: AVColorSpace of a YUV source (unspecified: BT.601); linear:
  // bilinear, else nearest. False for a rectangle outside the picture or when
  // swscale refuses the conversion.
  bool scale(const uint8_t* const src[4], const int src_strides[4], AVPixelFormat src_format,
             int src_width, int src_height, const target& dst, bool linear, int colorspace,
             bool full_range);

 private:
  // One cached swscale context with the parameters it was made for.
  struct scaler {
    SwsContext* ctx = nullptr;
    int src_w = 0, src_h = 0, dst_w = 0, dst_h = 0, flags = 0;
    AVPixelFormat src_f = AV_PIX_FMT_NONE, dst_f = AV_PIX_FMT_NONE;
    int colorspace = -1;
    bool full_range = false;
    SwsContext* get(int sw, int sh, AVPixelFormat sf, int dw, int dh, AVPixelFormat df, int fl);
    void set_matrix(int colorspace, bool full_range);
  };
  struct image {
    uint8_t* data[4] = {};
    int strides[4] = {};
    int w = 0, h = 0;
    AVPixelFormat f = AV_PIX_FMT_NONE;
    bool ensure(int width, int height, AVPixelFormat format);
    ~image();
  };

  // Converts without changing anything outside the rectangle.
  bool convert(scaler& s, const uint8_t* const src[4], const int src_strides[4],
               AVPixelFormat src_format, int src_width, int src_height, const target& dst,
               int flags, int colorspace, bool full_range);

  scaler to_yuv_;  // stretch in YUV
  scaler to_rgb_;  // convert (and stretch, in one pass, for other sources)
  image mid_;      // the stretched YUV picture
  image scratch_;  // padded output of a block-writing conversion
  std::vector<uint8_t> strip_;  // the pixels right of the rectangle, kept
};

}  // namespace platform
