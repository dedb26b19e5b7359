// The equaliser's tables and its step on pictures, the display rectangle, and
// the output factory.
#include "PlayCore/ffmpeg/core/plane_lut.h"
#include "PlayCore/ffmpeg/output/video_out.h"
#include "tests/PlayCore/ffmpeg/support/test_picture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zorvi;
using velor_test::test_picture;

namespace {

// The base class alone: every drawing operation does nothing.
class bare_output : public video_out {
 public:
  int flip_page() override { return 0; }
  int preinit(platform::window_id) override { return 0; }
  int config(int, int, int, int) override { return 0; }
  void uninit() override {}
  int onsize() override { return 0; }
  int render_frame(VideoPicture*) override { return 0; }
  int query_format(int) override { return 1; }
  void set_aspect(float) override {}
  void dump(std::ostream&) override {}
};

// Builds the tables before returning, so callers get a valid table. The default gamma of 1 and
// weight of 0 leave contrast and brightness as the sole influences.
std::unique_ptr<plane_lut> lut_with(double c, double b, double g = 1.0, double w = 0.0) {
  auto p = std::make_unique<plane_lut>();
  p->contrast = c;
  p->brightness = b;
  p->gamma = g;
  p->gamma_weight = w;
  build_plane_lut(*p);
  return p;
}

}  // namespace

TEST(PlaneLut, TablesFollowContrastBrightnessAndGamma) {
  // A gamma of 1 changes nothing, so the weight given to it must not matter and the table stays
  // the identity.
  for (double w : {0.0, 0.5, 1.0}) {
    auto id = lut_with(1.0, 0.0, 1.0, w);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(id->lut[i], i) << "weight " << w;
  }
  auto c2 = lut_with(2.0, 0.0);
  // Contrast scales around 127.5: 128 moves from 0.5 to 1 above it and is stored as 129, while 0
  // and 255 would leave the byte range and are clamped.
  EXPECT_EQ(c2->lut[128], 129);
  EXPECT_EQ(c2->lut[255], 255);
  EXPECT_EQ(c2->lut[0], 0);
  auto dark = lut_with(1.0, -1.0);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(dark->lut[i], 0);
  // A contrast of 0 removes every difference from the middle, so black and white both map to 128.
  auto flat = lut_with(0.0, 0.0);
  EXPECT_EQ(flat->lut[0], 128);
  EXPECT_EQ(flat->lut[255], 128);
  // Out-of-range gamma counts as 1.
  auto g = lut_with(1.0, 0.0, 5000.0, 1.0);
  EXPECT_EQ(g->lut[77], 77);
  // The 16-bit table maps both bytes of a pair.
  EXPECT_EQ(c2->lut16[(128 << 8) | 255], (129 << 8) | 255);
  EXPECT_EQ(c2->valid, 1);
}

TEST(PlaneLut, ApplyMapsWordsThenTheOddTail) {
  auto c2 = lut_with(2.0, 0.0);
  // 11 bytes per row: 4 words through the 16-bit table, 3 bytes one by one.
  const int width = 11, height = 2, src_stride = 16, dst_stride = 13;
  uint8_t src[2 * 16], dst[2 * 13];
  // The 32 source bytes run from 0 to 248 in steps of 8 and are distinct, and the two strides
  // differ, so a read from a wrong place or with the wrong stride is likely to give a different
  // value.
  for (int i = 0; i < 32; ++i) src[i] = static_cast<uint8_t>(i * 8);
  std::memset(dst, 0xAA, sizeof dst);
  apply_plane_lut(*c2, dst, src, width, height, dst_stride, src_stride);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      EXPECT_EQ(dst[y * dst_stride + x], c2->lut[src[y * src_stride + x]]) << x << "," << y;
    EXPECT_EQ(dst[y * dst_stride + 11], 0xAA);  // padding untouched
  }
  // Stale tables are rebuilt before use.
  c2->contrast = 1.0;
  // Changing a parameter alone does not refresh the tables; clearing valid does, at the next use.
  // With contrast 2 the source byte 40 would map to 0, so getting 40 back proves the rebuild.
  c2->valid = 0;
  apply_plane_lut(*c2, dst, src, width, height, dst_stride, src_stride);
  EXPECT_EQ(dst[5], src[5]);
}

TEST(VideoEqualizer, AdjustsAPrivateCopyOfPlanarPictures) {
  bare_output vo;
  test_picture p(AV_PIX_FMT_YUV420P, 33, 17);  // odd sizes: chroma 17x9
  p.fill_yuv(128, 40, 200);

  vo.equalize(&p.pic);  // all values 0: shown from the source, no copy
  // The first picture decides whether this output adjusts at all, even when the values in force
  // need no adjustment.
  EXPECT_EQ(vo.eq_enabled, 1);
  EXPECT_EQ(p.pic.adjusted, 0);
  EXPECT_EQ(p.pic.eq_data[0], nullptr);

  vo.set_contrast(100);
  // Saturation -100 draws both chroma planes, 40 and 200, to the neutral 128, while contrast acts
  // on luma alone.
  vo.set_saturation(-100);
  vo.equalize(&p.pic);
  ASSERT_EQ(p.pic.adjusted, 1);
  ASSERT_NE(p.pic.eq_data[0], nullptr);
  EXPECT_EQ(p.pic.data[0][0], 128);  // the source stays
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 33; ++x) ASSERT_EQ(p.pic.eq_data[0][y * p.pic.eq_linesize[0] + x], 129);
  for (int i = 1; i < 3; ++i)
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 17; ++x)
        ASSERT_EQ(p.pic.eq_data[i][y * p.pic.eq_linesize[i] + x], 128) << i;
  EXPECT_EQ(p.pic.eq_contrast, 100);
  EXPECT_EQ(p.pic.eq_saturation, -100);

  // Same values: the picture is not adjusted again.
  p.pic.eq_data[0][0] = 7;
  vo.equalize(&p.pic);
  EXPECT_EQ(p.pic.eq_data[0][0], 7);

  // A new value re-adjusts; back to all zero shows the source planes.
  vo.set_brightness(-100);
  vo.equalize(&p.pic);
  EXPECT_EQ(p.pic.eq_data[0][0], 0);
  vo.set_contrast(0);
  vo.set_brightness(0);
  vo.set_saturation(0);
  vo.equalize(&p.pic);
  EXPECT_EQ(p.pic.adjusted, 0);
}

TEST(VideoEqualizer, TablesAreRebuiltOnlyAfterAValueChanged) {
  bare_output vo;
  test_picture a(AV_PIX_FMT_GRAY8, 16, 4), b(AV_PIX_FMT_GRAY8, 16, 4);
  a.fill(0, 128);
  b.fill(0, 128);
  vo.set_contrast(100);
  // The setter only marks the table as stale; building waits until equalize needs it.
  EXPECT_EQ(vo.eq->planes[0].lut.valid, 0);
  vo.equalize(&a.pic);
  EXPECT_EQ(vo.eq->planes[0].lut.valid, 1);
  // With 16 bytes per row, pixels go through the 16-bit table in pairs, so a pair of 128s now
  // yields two 5s. A rebuild would wipe the marker. The second picture is needed because the first
  // already carries these values and would be skipped.
  vo.eq->planes[0].lut.lut16[(128 << 8) | 128] = 0x0505;  // marks the built table
  vo.equalize(&b.pic);
  EXPECT_EQ(b.pic.eq_data[0][0], 5);  // the same table served the next picture
  EXPECT_FALSE(vo.eq->planes[1].adjust);
  vo.set_contrast(50);
  EXPECT_EQ(vo.eq->planes[0].lut.valid, 0);
  EXPECT_NEAR(vo.eq->contrast, 1.5, 1e-12);
  vo.set_contrast(1000);  // clamped
  EXPECT_EQ(vo.contrast, 100);
}

TEST(VideoEqualizer, RgbPicturesAreNeverAdjustedAndTheDecisionSticks) {
  bare_output vo;
  vo.set_contrast(100);
  test_picture rgb(AV_PIX_FMT_BGRA, 8, 8), yuv(AV_PIX_FMT_YUV420P, 8, 8);
  rgb.fill(0, 128);
  yuv.fill_yuv(128, 128, 128);
  vo.equalize(&rgb.pic);
  EXPECT_EQ(vo.eq_enabled, 0);
  EXPECT_EQ(rgb.pic.adjusted, 0);
  // The decision belongs to the output, not to the picture: a YUV picture that would qualify is
  // left alone after an RGB one came first. A new output decides afresh.
  vo.equalize(&yuv.pic);
  EXPECT_EQ(vo.eq_enabled, 0);
  EXPECT_EQ(yuv.pic.adjusted, 0);

  bare_output vo2;
  vo2.set_contrast(100);
  vo2.equalize(&yuv.pic);
  EXPECT_EQ(yuv.pic.adjusted, 1);
  vo2.equalize(&rgb.pic);  // decided for YUV: an RGB picture is left alone
  EXPECT_EQ(rgb.pic.adjusted, 0);
}

TEST(VideoDisplayRect, FitsAndCentresByAspect) {
  // A negative aspect takes the shape from the picture size times dw:dh, and 0:0 acts like 1:1.
  // For 720x576 at 16:15 the width counts as 768, which leaves 256 of 1024 columns, or 128 per
  // side. A positive aspect replaces the picture's own shape, so 640x480 at 16:9 lands where
  // 1920x1080 does.
  struct {
    float aspect;
    int sw, sh, dw, dh, ww, wh;
    video_rect want;
  } cases[] = {
      {-1.0f, 640, 480, 0, 0, 800, 450, {100, 0, 700, 450}},
      {-1.0f, 1920, 1080, 0, 0, 800, 800, {0, 175, 800, 625}},
      {-1.0f, 640, 480, 0, 0, 1280, 480, {320, 0, 960, 480}},
      {-1.0f, 640, 480, 1, 1, 800, 450, {100, 0, 700, 450}},
      {-1.0f, 720, 576, 16, 15, 1024, 576, {128, 0, 896, 576}},
      {16.0f / 9.0f, 640, 480, 0, 0, 800, 800, {0, 175, 800, 625}},
      {-1.0f, 640, 480, 0, 0, 0, 0, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    video_rect r = video_display_rect(c.aspect, c.sw, c.sh, c.dw, c.dh, c.ww, c.wh);
    EXPECT_EQ(r.left, c.want.left) << c.sw << "x" << c.sh << " in " << c.ww << "x" << c.wh;
    EXPECT_EQ(r.top, c.want.top) << c.sw << "x" << c.sh << " in " << c.ww << "x" << c.wh;
    EXPECT_EQ(r.right, c.want.right) << c.sw << "x" << c.sh << " in " << c.ww << "x" << c.wh;
    EXPECT_EQ(r.bottom, c.want.bottom) << c.sw << "x" << c.sh << " in " << c.ww << "x" << c.wh;
  }
  EXPECT_TRUE(video_display_rect(-1.0f, 640, 480, 0, 0, 0, 0).empty());
}

TEST(VideoOutFactory, MakesOutputsByName) {
  EXPECT_NE(create_video_out("direct3d"), nullptr);
  EXPECT_NE(create_video_out("wingdi"), nullptr);
  // An unknown name and a null name both give a null pointer, so callers that walk a list of names
  // must test the result.
  EXPECT_EQ(create_video_out("opengl"), nullptr);
  EXPECT_EQ(create_video_out(nullptr), nullptr);
  // The order counts: the names are tried from left to right, separated by spaces, so direct3d is
  // preferred and wingdi is the fallback.
  EXPECT_STREQ(default_video_out_names, "direct3d wingdi");
}
