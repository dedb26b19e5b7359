/*
 * Checks that an event wakes its waiter and clears or stays set according to its reset mode, and
 * that the two clocks measure the same sleep.
 */
#include "platform/sync/event.h"
#include "platform/time/clock.h"

#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;

TEST(Event, AutoResetWakesOneWaitAndClears) {
  platform::event e;
  std::thread t([&] { std::this_thread::sleep_for(10ms); e.set(); });
  EXPECT_TRUE(e.wait_for(2s));
  EXPECT_FALSE(e.is_set());
  EXPECT_FALSE(e.wait_for(5ms));
  t.join();
}

TEST(Event, ManualResetStaysSetUntilReset) {
  platform::event e(true);
  e.set();
  EXPECT_TRUE(platform::wait_ms(e, 0));
  EXPECT_TRUE(platform::wait_ms(e, 0));
  e.reset();
  EXPECT_FALSE(platform::wait_ms(e, 1));
}

TEST(Clock, TickCountAndCounterAdvanceTogether) {
  uint32_t t0 = platform::tick_count();
  int64_t c0 = platform::performance_counter();
  std::this_thread::sleep_for(20ms);
  uint32_t dt = platform::tick_count() - t0;
  int64_t dc = platform::performance_counter() - c0;
  EXPECT_GE(dt, 19u);
  EXPECT_LT(dt, 1000u);
  // The counter runs at 10000 units per millisecond, so a 20 ms sleep adds about 200000; the
  // tolerance covers the two clocks being read one after the other.
  EXPECT_NEAR(dc / 10000.0, dt, 2.0);
}
