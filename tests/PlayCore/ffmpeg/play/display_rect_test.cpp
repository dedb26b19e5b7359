/*
 * Checks how a picture is fitted into an area: scaled to its display aspect, centred, and moved by
 * the area's origin.
 */
#include "PlayCore/ffmpeg/play/display_rect.h"
#include "PlayCore/ffmpeg/play/payload.h"

#include <gtest/gtest.h>

using namespace zorvi;

// Third row: 720 x 16/15 gives a display width of 768 at height 576, so (1024 - 768) / 2 = 128 is
// left on each side.
TEST(DisplayRect, FitsThePictureAspectWithEvenSizes) {
  struct {
    int w, h, sar_num, sar_den, area_w, area_h;
    display_rect want;
  } cases[] = {
      {1920, 1080, 1, 1, 800, 600, {0, 75, 800, 450}},
      {640, 480, 1, 1, 800, 450, {100, 0, 600, 450}},
      {720, 576, 16, 15, 1024, 576, {128, 0, 768, 576}},
      {640, 480, 0, 1, 800, 450, {100, 0, 600, 450}},  // unknown sample aspect: square
      {100, 100, 1, 1, 1, 1, {0, 0, 1, 1}},            // never below 1x1
  };
  for (const auto& c : cases) {
    av_frame f;
    f.picture.width = c.w;
    f.picture.height = c.h;
    f.picture.sar_num = c.sar_num;
    f.picture.sar_den = c.sar_den;
    display_rect r;
    calculate_display_rect(r, 0, 0, c.area_w, c.area_h, f);
    EXPECT_EQ(r.x, c.want.x) << c.w << "x" << c.h;
    EXPECT_EQ(r.y, c.want.y) << c.w << "x" << c.h;
    EXPECT_EQ(r.width, c.want.width) << c.w << "x" << c.h;
    EXPECT_EQ(r.height, c.want.height) << c.w << "x" << c.h;
  }
  av_frame f;
  f.picture.width = 1920;
  f.picture.height = 1080;
  display_rect r;
  // The origin is added to the centring: 800 wide gives 450 high, so y is 20 + 75 = 95.
  calculate_display_rect(r, 10, 20, 800, 600, f);
  EXPECT_EQ(r.x, 10);
  EXPECT_EQ(r.y, 95);
}
