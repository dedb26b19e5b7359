/*
 * Checks the reported display mode against a 1280x720, 24-bit screen, and that screen-saver holds
 * are counted.
 */
#include "platform/window/display.h"

#include <gtest/gtest.h>

TEST(Display, ModeIsTheScreensAndScreenSaverHoldsAreCounted) {
  platform::display_mode mode;
  ASSERT_TRUE(platform::get_display_mode(mode));
  EXPECT_EQ(mode.width, 1280);
  EXPECT_EQ(mode.height, 720);
  EXPECT_EQ(mode.depth, 24);

  EXPECT_FALSE(platform::release_screen_saver());  // nothing held
  EXPECT_TRUE(platform::hold_screen_saver());
  EXPECT_TRUE(platform::hold_screen_saver());
  EXPECT_TRUE(platform::release_screen_saver());
  EXPECT_TRUE(platform::release_screen_saver());
  // Two holds allow two releases, so the third is refused.
  EXPECT_FALSE(platform::release_screen_saver());
}
