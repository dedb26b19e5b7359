/*
 * Exercises the counters that judge whether a connection attempt is worthwhile, the times since
 * the last success, failure or mark, and the printed statistics. Two time units are in play:
 * record and seconds_since work in ticks of 10000000 a second, while the printed creation and
 * update times are seconds since 1970.
 */
#include "common/peer_stats.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scoped_time_zone.h"

namespace {

using namespace varnel;

TEST(PeerStats, SuccessRatioDecidesWhetherToTry) {
  struct ratio_case {
    uint32_t total, successes, ratio;
    bool worth;
  };
  // No attempts count as 50 percent, and one failure is forgiven, but a second without success is
  // not. Beyond that a ratio of 30 is too low and 33, truncated from 1/3, is enough.
  const ratio_case cases[] = {
      {0, 0, 50, true}, {1, 0, 0, true}, {2, 0, 0, false}, {10, 3, 30, false}, {10, 4, 40, true}, {3, 1, 33, true},
  };
  for (const ratio_case& c : cases) {
    p2p_attempt_counts counts{c.total, c.successes};
    EXPECT_EQ(counts.success_ratio(), c.ratio) << c.total << "/" << c.successes;
    EXPECT_EQ(counts.worth_trying(), c.worth) << c.total << "/" << c.successes;
  }
}

TEST(PeerStats, AttemptsAndTimesSince) {
  const int64_t second = 10000000;
  p2p_connect_stats stats;
  // An hour is the answer when the event has not happened.
  EXPECT_EQ(stats.seconds_since(0, 100 * second), 3600);
  stats.record(false, 10 * second);
  EXPECT_EQ(stats.attempts.total, 1u);
  EXPECT_EQ(stats.attempts.successes, 0u);
  // Kind 0 asks for the last success, 1 for the last failure and 2 for the mark; the failure at 10
  // gives 25 - 10 = 15. Other kinds, such as 3 and -1, answer 3600.
  EXPECT_EQ(stats.seconds_since(1, 25 * second), 15);
  stats.record(true, 20 * second);
  EXPECT_EQ(stats.attempts.total, 2u);
  EXPECT_EQ(stats.attempts.successes, 1u);
  EXPECT_EQ(stats.last_failure, 0);  // a success forgets the failure
  EXPECT_EQ(stats.seconds_since(0, 25 * second), 5);
  EXPECT_EQ(stats.seconds_since(1, 25 * second), 3600);
  EXPECT_EQ(stats.seconds_since(2, 25 * second), 3600);
  stats.marked = 24 * second;
  EXPECT_EQ(stats.seconds_since(2, 25 * second), 1);
  EXPECT_EQ(stats.seconds_since(3, 25 * second), 3600);
  EXPECT_EQ(stats.seconds_since(-1, 25 * second), 3600);

  p2p_session_connect_stats both;
  // One call counts in both the session and the connection totals.
  both.record(true);
  both.record(false);
  EXPECT_EQ(both.sessions.total, 2u);
  EXPECT_EQ(both.connections.total, 2u);
  EXPECT_EQ(both.sessions.successes, 1u);
  EXPECT_EQ(both.connections.successes, 1u);
}

TEST(PeerStats, Texts) {
  // The expected dates are in UTC, so the zone is fixed for the whole test.
  const velor_test::Scoped_Time_Zone zone("UTC0");
  p2p_online_stats online;
  online.time_created = 1000000000;
  online.online_count = 3;
  // 7322 / 3 truncates to 2440 seconds, printed as 0 : 40 : 40 without leading zeros.
  online.seconds_online_total = 7322;
  online.seconds_online_current = 59;
  EXPECT_EQ(online.average_online_seconds(), 2440);
  EXPECT_EQ(online.to_string(),
            "\ttime_create:            2001-09-09 01:46:40\n"
            "\tavr_online_seconds:     2440   0 : 40 : 40\n"
            "\tonline_count:           3\n"
            "\tseconds_online_total:   7322   2 : 2 : 2\n"
            "\tseconds_online_current: 59   0 : 0 : 59\n");
  online.online_count = 1;
  EXPECT_EQ(online.average_online_seconds(), 7322);
  // A count of zero gives the total itself, as a count of one does, instead of dividing by zero.
  online.online_count = 0;
  EXPECT_EQ(online.average_online_seconds(), 7322);

  p2p_connect_stats stats;
  stats.record(true, 1);
  stats.connected_seconds = 42;
  stats.time_created = 0;
  stats.time_updated = 1000000000;
  stats.upload_speed = 1;
  stats.upload_bytes = 2;
  stats.download_speed = 3;
  stats.download_bytes = 4;
  EXPECT_EQ(stats.to_string(),
            " Total count = 1 success = 1 connected seconds = 42\n"
            "\ttime_created:           1970-01-01 00:00:00\n"
            "\ttime_updated:           2001-09-09 01:46:40\n"
            "\tupload_speed:           1\n"
            "\tupload_bytes:           2\n"
            "\tdownload_speed:         3\n"
            "\tdownload_bytes:         4\n");
}

}  // namespace
