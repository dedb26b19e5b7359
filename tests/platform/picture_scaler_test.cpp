// The video stand-ins' scaler writes exactly its rectangle and matches a
// one-pass swscale conversion.
#include "platform/scale/picture_scaler.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using platform::picture_scaler;

namespace {

struct source {
  uint8_t* data[4] = {};
  int strides[4] = {};
  // Smooth ramps in every plane, so that scalers may differ only a little.
  source(AVPixelFormat f, int w, int h) {
    av_image_alloc(data, strides, w, h, f, 16);
    for (int p = 0; p < 4 && data[p]; ++p) {
      const int rows = p == 1 || p == 2 ? AV_CEIL_RSHIFT(h, av_pix_fmt_desc_get(f)->log2_chroma_h) : h;
      for (int y = 0; y < rows; ++y)
        for (int x = 0; x < strides[p]; ++x)
          data[p][y * strides[p] + x] = static_cast<uint8_t>(40 + x * 150 / strides[p] + y * 50 / rows);
    }
  }
  ~source() { av_freep(&data[0]); }
};

// A destination picture: a rectangle inside guard bytes, with `right` bytes
// of the picture right of it.
struct target {
  static constexpr uint8_t guard = 0xA5;
  int bpp, left, width, height, stride;
  std::vector<uint8_t> mem;
  target(AVPixelFormat f, int w, int h, int right = 64, int x = 8)
      : bpp(f == AV_PIX_FMT_BGR24 ? 3 : 4), left(x), width(w), height(h),
        stride((x + w) * bpp + right), mem(static_cast<size_t>(stride) * (h + 1), guard) {}
  picture_scaler::target where(AVPixelFormat f) {
    picture_scaler::target t;
    t.bits = mem.data();
    t.stride = stride;
    t.rows = height + 1;  // the last row stays untouched
    t.format = f;
    t.left = left;
    t.top = 0;
    t.width = width;
    t.height = height;
    return t;
  }
  uint8_t at(int y, int byte) const { return mem[static_cast<size_t>(y) * stride + left * bpp + byte]; }
  // Everything outside the rectangle still holds the guard.
  bool guard_intact() const {
    for (size_t i = 0; i < mem.size(); ++i) {
      const int y = static_cast<int>(i / stride), x = static_cast<int>(i % stride);
      const bool inside = y < height && x >= left * bpp && x < (left + width) * bpp;
      if (!inside && mem[i] != guard) return false;
    }
    return true;
  }
};

}  // namespace

TEST(PictureScaler, WritesOnlyTheRectangleAndMatchesOnePassSwscale) {
  struct {
    AVPixelFormat src;
    int sw, sh;
    AVPixelFormat dst;
    int dw, dh;
  } cases[] = {
      {AV_PIX_FMT_YUV420P, 600, 450, AV_PIX_FMT_BGR0, 600, 450},    // unscaled, 600 % 16 = 8
      {AV_PIX_FMT_YUV420P, 17, 9, AV_PIX_FMT_BGR24, 17, 9},
      {AV_PIX_FMT_BGRA, 17, 9, AV_PIX_FMT_BGR0, 17, 9},
      {AV_PIX_FMT_YUV422P, 601, 31, AV_PIX_FMT_BGR24, 601, 31},
      {AV_PIX_FMT_YUV420P, 1920, 1080, AV_PIX_FMT_BGR0, 1280, 720},  // stretched in YUV
      {AV_PIX_FMT_YUV410P, 640, 480, AV_PIX_FMT_BGR0, 320, 240},
      {AV_PIX_FMT_YUV420P, 640, 480, AV_PIX_FMT_BGR0, 601, 451},    // one pass
      {AV_PIX_FMT_YUV420P, 640, 480, AV_PIX_FMT_BGR24, 1280, 960},
      {AV_PIX_FMT_YUYV422, 64, 48, AV_PIX_FMT_BGR0, 100, 75},  // scaled, 100 = 8n + 4
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " fmt " << c.src << " -> " << c.dw
                                    << "x" << c.dh << " fmt " << c.dst);
    source src(c.src, c.sw, c.sh);
    // Room right of the rectangle, and none (the rectangle ends the rows).
    target out(c.dst, c.dw, c.dh), tight(c.dst, c.dw, c.dh, 0);
    picture_scaler scaler;
    ASSERT_TRUE(scaler.scale(src.data, src.strides, c.src, c.sw, c.sh, out.where(c.dst), true,
                             AVCOL_SPC_UNSPECIFIED, false));
    EXPECT_TRUE(out.guard_intact());
    ASSERT_TRUE(scaler.scale(src.data, src.strides, c.src, c.sw, c.sh, tight.where(c.dst), true,
                             AVCOL_SPC_UNSPECIFIED, false));
    EXPECT_TRUE(tight.guard_intact());

    // Reference: swscale in one pass into roomy memory.
    std::vector<uint8_t> ref(static_cast<size_t>(c.dw + 16) * out.bpp * c.dh);
    SwsContext* sws = sws_getContext(c.sw, c.sh, c.src, c.dw, c.dh, c.dst, SWS_BILINEAR, nullptr,
                                     nullptr, nullptr);
    ASSERT_NE(sws, nullptr);
    uint8_t* ref_planes[4] = {ref.data()};
    int ref_strides[4] = {(c.dw + 16) * out.bpp};
    sws_scale(sws, src.data, src.strides, 0, c.sh, ref_planes, ref_strides);
    sws_freeContext(sws);
    int worst = 0;
    for (int y = 0; y < c.dh; ++y)
      for (int x = 0; x < c.dw * out.bpp; ++x) {
        if (out.bpp == 4 && x % 4 == 3) continue;  // the X byte
        worst = std::max(worst, std::abs(out.at(y, x) - ref[static_cast<size_t>(y) * ref_strides[0] + x]));
        ASSERT_EQ(out.at(y, x), tight.at(y, x));
      }
    EXPECT_LE(worst, 12);
  }
}

TEST(PictureScaler, TheColourMatrixFollowsThePicture) {
  // Limited-range red in BT.601 coefficients shows less red through BT.709.
  source src(AV_PIX_FMT_YUV420P, 32, 32);
  std::fill(src.data[0], src.data[0] + src.strides[0] * 32, 81);
  std::fill(src.data[1], src.data[1] + src.strides[1] * 16, 90);
  std::fill(src.data[2], src.data[2] + src.strides[2] * 16, 240);
  target a(AV_PIX_FMT_BGR0, 32, 32), b(AV_PIX_FMT_BGR0, 32, 32);
  picture_scaler scaler;
  ASSERT_TRUE(scaler.scale(src.data, src.strides, AV_PIX_FMT_YUV420P, 32, 32,
                           a.where(AV_PIX_FMT_BGR0), true, AVCOL_SPC_SMPTE170M, false));
  ASSERT_TRUE(scaler.scale(src.data, src.strides, AV_PIX_FMT_YUV420P, 32, 32,
                           b.where(AV_PIX_FMT_BGR0), true, AVCOL_SPC_BT709, false));
  EXPECT_GE(a.at(0, 2), 250);  // red of the first pixel
  EXPECT_LE(a.at(0, 1), 5);
  EXPECT_GT(std::abs(a.at(0, 1) - b.at(0, 1)) + std::abs(a.at(0, 2) - b.at(0, 2)), 20);
}

TEST(PictureScaler, RefusesARectangleOutsideThePicture) {
  source src(AV_PIX_FMT_YUV420P, 32, 32);
  target t(AV_PIX_FMT_BGR0, 32, 32, 0);
  picture_scaler scaler;
  picture_scaler::target w = t.where(AV_PIX_FMT_BGR0);
  w.left += 1;  // one pixel past the rows' end
  EXPECT_FALSE(scaler.scale(src.data, src.strides, AV_PIX_FMT_YUV420P, 32, 32, w, true,
                            AVCOL_SPC_UNSPECIFIED, false));
  w = t.where(AV_PIX_FMT_BGR0);
  w.top = 2;  // past the last row
  EXPECT_FALSE(scaler.scale(src.data, src.strides, AV_PIX_FMT_YUV420P, 32, 32, w, true,
                            AVCOL_SPC_UNSPECIFIED, false));
  EXPECT_TRUE(t.guard_intact());
}
