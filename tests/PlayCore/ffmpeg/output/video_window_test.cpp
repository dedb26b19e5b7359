/*
 * Checks the mapping from a key code to a seek, without a window or a display. Each row gives the
 * clock and the last seek in seconds and expects a target, held at 0 or above, and the unclamped
 * increment.
 */
#include "PlayCore/ffmpeg/output/video_window.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(VideoWindowKeys, SeekKeysMoveFromTheClockOrTheLastSeek) {
  struct row {
    uint32_t vk;
    double clock, last_seek, target, increment;
  };
  const double nan = std::nan("");
  const row rows[] = {
      {0x25, 4.0, 0.0, 0.0, -10.0},      // Left at 4 s: to 0
      {0x27, 4.0, 0.0, 14.0, 10.0},      // Right
      {0x26, 30.0, 0.0, 90.0, 60.0},     // Up
      {0x28, 30.0, 0.0, 0.0, -60.0},     // Down
      {0x21, 5.0, 0.0, 605.0, 600.0},    // Page Up
      {0x22, 700.0, 0.0, 100.0, -600.0}, // Page Down
      {0x27, nan, 42.0, 52.0, 10.0},     // no clock: from the last seek
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.vk);
    zorvi::key_seek s;
    ASSERT_TRUE(zorvi::seek_for_key(r.vk, r.clock, r.last_seek, s));
    EXPECT_DOUBLE_EQ(s.target, r.target);
    EXPECT_DOUBLE_EQ(s.increment, r.increment);
  }
  zorvi::key_seek s;
  // Space, Enter, A and Home are not seek keys and have to be refused.
  for (uint32_t other : {0x20u, 0x0Du, 0x41u, 0x24u}) EXPECT_FALSE(zorvi::seek_for_key(other, 1.0, 0.0, s));
}
