// The video panel's border belongs to the main window's resize zones: points
// within 5 pixels of an edge are transparent to the hit test.
#include "app/video/video_play_panel.h"

#include <gtest/gtest.h>

namespace {

TEST(VideoPlayPanel, BorderOfFivePixelsIsTransparent) {
  constexpr int T = CVideoPlayPanel::kHitTransparent, D = CVideoPlayPanel::kHitDefault;
  const QSize size(400, 300);
  struct row {
    int x, y, expected;
  } rows[] = {
      {3, 150, T},   {5, 150, T},   {6, 150, D},                   // left edge
      {394, 150, D}, {395, 150, T}, {399, 150, T},                 // right edge: width - 5
      {200, 0, T},   {200, 5, T},   {200, 6, D},                   // top
      {200, 294, D}, {200, 295, T}, {200, 299, T},                 // bottom: height - 5
      {0, 0, T},     {399, 299, T}, {200, 150, D},                 // corners, middle
      {-2, 150, T},  {410, 150, T},                                // outside (the cursor left the panel)
  };
  for (const row& r : rows)
    EXPECT_EQ(CVideoPlayPanel::HitTest(QPoint(r.x, r.y), size), r.expected) << r.x << "," << r.y;
}

}  // namespace
