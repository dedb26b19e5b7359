#include "PlayCore/ffmpeg/play/av_clock.h"
#include "PlayCore/ffmpeg/play/payload_queue.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zorvi;

TEST(AvClock, ReadsNaNUntilSetWithTheQueueSerial) {
  payload_queue q;
  av_clock c;
  c.init(q.serial_ptr());
  EXPECT_TRUE(std::isnan(c.get()));
  c.set_at(3.0, q.serial(), 100.0);
  EXPECT_DOUBLE_EQ(c.get_at(100.0), 3.0);
  ASSERT_EQ(q.push_flush(), 0);  // a seek: the clock's serial is now behind
  EXPECT_TRUE(std::isnan(c.get_at(100.0)));
  c.set_at(7.0, q.serial(), 200.0);
  EXPECT_DOUBLE_EQ(c.get_at(200.0), 7.0);
}

TEST(AvClock, RunsOnAtItsSpeedAndStandsStillWhenPaused) {
  struct row { double speed; double expected; } rows[] = {{1.0, 11.0}, {0.9, 10.9}, {1.01, 11.01}};
  for (const auto& r : rows) {
    av_clock c;  // follows its own serial, like the external clock
    c.set_at(10.0, 5, 100.0);
    // set_speed re-anchors at "now"; drive the same change at a fixed time.
    c.set_at(c.get_at(100.0), c.serial(), 100.0);
    c.set_speed(r.speed);
    const double anchor = c.last_updated();
    const double at_anchor = c.get_at(anchor);
    EXPECT_NEAR(c.get_at(anchor + 1.0) - at_anchor, r.expected - 10.0, 1e-9) << r.speed;
    EXPECT_DOUBLE_EQ(c.pts_drift(), c.pts() - anchor);
  }

  av_clock c;
  c.set_at(4.25, 0, 50.0);
  c.set_paused(true);
  EXPECT_DOUBLE_EQ(c.get_at(1000.0), 4.25);
  c.set_paused(false);
  EXPECT_DOUBLE_EQ(c.get_at(51.0), 5.25);
}

TEST(AvClock, SetSpeedKeepsTheCurrentReading) {
  av_clock c;
  c.set(20.0, 0);
  const double set_at = c.last_updated();
  c.set_speed(0.5);
  // Re-anchored where it read then (at speed 1), running on at half speed:
  // read at fixed times, so the test does not race the wall clock.
  const double anchor = c.last_updated();
  EXPECT_NEAR(c.get_at(anchor), 20.0 + (anchor - set_at), 1e-9);
  EXPECT_NEAR(c.get_at(anchor + 2.0) - c.get_at(anchor), 1.0, 1e-9);
  EXPECT_DOUBLE_EQ(c.speed(), 0.5);
  c.init(nullptr);
  EXPECT_DOUBLE_EQ(c.speed(), 1.0);
  EXPECT_TRUE(std::isnan(c.get()));  // own serial -1, but the value is NaN
}
