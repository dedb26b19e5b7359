/*
 * Checks a plain statistics module: counters begin at zero, times begin at positive infinity, and
 * is_set takes either infinity as no time. The lifecycle calls do no more than record a state, and
 * one thread may write times and counters that another reads.
 */
#include "PlayCore/ffmpeg/core/stat_vars.h"

#include <gtest/gtest.h>

#include <thread>

TEST(StatVars, StartsUnsetAndOnlyMovesItsState) {
  zorvi::stat_vars s;
  EXPECT_EQ(s.counter_a, 0);
  EXPECT_EQ(s.counter_b, 0);
  for (const auto* t : {&s.time_1, &s.time_2, &s.time_3}) {
    EXPECT_FALSE(zorvi::stat_vars::is_set(t->load()));
    EXPECT_TRUE(t->load().is_pos_infinity());
  }
  EXPECT_FALSE(zorvi::stat_vars::is_set(boost::posix_time::ptime(boost::posix_time::neg_infin)));

  std::vector<std::string> none;
  EXPECT_EQ(s.init(none), 0);
  EXPECT_STREQ(s.get_name(), "stat_vars");
  EXPECT_EQ(s.fini(), 0);
  EXPECT_EQ(s.get_state(), qel::common::Module::FINISHED);
  EXPECT_EQ(s.stop(0), 0);  // no state checks
  EXPECT_EQ(s.get_state(), qel::common::Module::STOPPED);
}

TEST(StatVars, TimesAndCountersCrossThreads) {
  zorvi::stat_vars s;
  auto opened = boost::posix_time::microsec_clock::universal_time();
  std::thread writer([&] {
    s.time_2 = opened;
    for (int i = 0; i < 1000; ++i) ++s.counter_a;
  });
  for (int i = 0; i < 1000; ++i) ++s.counter_a;
  writer.join();
  // Both threads add 1000 to the same counter, so 2000 shows that no increment was lost.
  EXPECT_EQ(s.counter_a, 2000);
  EXPECT_TRUE(zorvi::stat_vars::is_set(s.time_2.load()));
  EXPECT_EQ(s.time_2.load(), opened);
}
