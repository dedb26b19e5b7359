/*
 * Checks the download rules as plain functions of their inputs, without network or files. They
 * cover the rapid state, how far to load ahead of the reader, when to add or clean cached segments
 * and which one to drop, how much data counts as ready, and which segment holds a time. Tables
 * place values on and beside each limit.
 */
#include "PlayCore/ffmpeg/online/download_policy.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace {

using zorvi::window_step;

TEST(DownloadPolicy, RapidStateAndRatio) {
  EXPECT_EQ(zorvi::rapid_state_for(false, 1LL << 40), 0);
  // 419430400 bytes is 400 MiB: up to and including that size the state is 2, one byte more makes
  // it 1.
  EXPECT_EQ(zorvi::rapid_state_for(true, 419430400), 2);
  EXPECT_EQ(zorvi::rapid_state_for(true, 419430401), 1);
  EXPECT_EQ(zorvi::rapid_state_for(true, 0), 2);
  // Each cached segment beyond the second adds 50%, so 9 give 7 * 50 = 350%; two or fewer give a
  // bare "0".
  const struct {
    size_t cached;
    const char* text;
  } ratios[] = {{0, "0"}, {2, "0"}, {3, "50%"}, {4, "100%"}, {9, "350%"}};
  for (const auto& r : ratios) EXPECT_EQ(zorvi::rapid_ratio_text(r.cached), r.text) << r.cached;
}

TEST(DownloadPolicy, DownloadsRunAWindowAheadOfTheReader) {
  constexpr int64_t MiB = 1 << 20;
  // The window is 60 seconds of data, held between 16 and 64 MiB: 500000 * 60 = 30000000 lies
  // inside, while 100000 * 60 is raised to the minimum. The largest rate must not overflow on the
  // way to the cap.
  const struct {
    int64_t byte_rate;
    int64_t window;
  } windows[] = {{0, 16 * MiB}, {100000, 16 * MiB}, {500000, 30000000}, {2 * MiB, 64 * MiB}, {INT64_MAX, 64 * MiB}};
  for (const auto& w : windows) EXPECT_EQ(zorvi::download_window(w.byte_rate), w.window) << w.byte_rate;
  // The allowance is what remains of the window, but a rest below 4 MiB counts as nothing: 12 MiB
  // ahead leaves exactly 4, one byte more leaves 0. A negative lead counts as none.
  const struct {
    int64_t ahead;
    int64_t allowance;
  } cases[] = {{-5, 16 * MiB}, {0, 16 * MiB}, {12 * MiB, 4 * MiB}, {12 * MiB + 1, 0}, {16 * MiB, 0}, {40 * MiB, 0}};
  for (const auto& c : cases) EXPECT_EQ(zorvi::download_allowance(c.ahead, 16 * MiB), c.allowance) << c.ahead;
}

// Only state 1 limits the cache, at 8 segments. From there a live download adds first and cleans
// after; otherwise it holds, unless a clean is pending, which then goes first.
TEST(DownloadPolicy, WindowStep) {
  const struct {
    int rapid_state;
    bool alive;
    size_t cached;
    bool clean_pending;
    window_step step;
  } cases[] = {
      {0, false, 20, false, window_step::add},  {2, false, 20, false, window_step::add},
      {1, true, 7, false, window_step::add},    {1, true, 8, false, window_step::add_then_clean},
      {1, false, 7, false, window_step::add},   {1, false, 8, false, window_step::hold},
      {1, false, 8, true, window_step::clean_then_add},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zorvi::window_step_for(c.rapid_state, c.alive, c.cached, c.clean_pending), c.step)
        << c.rapid_state << " " << c.alive << " " << c.cached << " " << c.clean_pending;
  }
}

// The victim is a segment number, not a list position. Segments behind the reader go first, then
// those ahead; the reader's and writer's own are spared, and -1 means nothing can go.
TEST(DownloadPolicy, OldSegmentVictim) {
  const struct {
    std::deque<int> cached;
    int reader, writer, victim;
  } cases[] = {
      {{5, 6, 7}, 6, 7, 5},
      {{6, 8, 9}, 6, 9, 8},
      {{6}, 6, 6, -1},
      {{}, 0, 0, -1},
      {{2, 0, 1, 5}, 3, 5, 1},    // the last one behind the reader, in list order
      {{4, 7, 9, 7}, 4, 2, 9},    // the farthest ahead
      {{8, 6, 8}, 4, 9, 8},       // equals: the first found
      {{3, 4}, 3, 4, -1},         // only the reader's and the writer's
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zorvi::old_segment_victim(c.cached, c.reader, c.writer), c.victim) << c.reader << " " << c.writer;
  }
}

// The threshold is size * seconds / duration with a floor of 204800: 10240000 * 3 / 100 gives
// 307200, but 1024000 * 3 / 100 is only 30720 and is raised.
TEST(DownloadPolicy, ReadyThreshold) {
  EXPECT_DOUBLE_EQ(zorvi::ready_threshold(10240000, 3, 100.0), 307200.0);
  EXPECT_DOUBLE_EQ(zorvi::ready_threshold(1024000, 3, 100.0), 204800.0);
  EXPECT_DOUBLE_EQ(zorvi::ready_threshold(10240000, 3, 0.0), 204800.0);  // no duration: no division
  EXPECT_DOUBLE_EQ(zorvi::ready_threshold(10240000, 0, 100.0), 204800.0);
  EXPECT_DOUBLE_EQ(zorvi::ready_threshold(10240000, 3, -5.0), 204800.0);
}

// A segment includes its start but not its end, so 10 belongs to segment 1. Times before the first
// give 0, times at or past the total give the last.
TEST(DownloadPolicy, SegmentForTime) {
  std::vector<zorvi::segment_info> segments(3);
  for (int n = 0; n < 3; ++n) {
    segments[n].nth = n;
    segments[n].start = 10.0 * n;
    segments[n].duration = 10;
  }
  const struct {
    int64_t t;
    int segment;
  } cases[] = {{-1, 0}, {0, 0}, {5, 0}, {9, 0}, {10, 1}, {11, 1}, {20, 2}, {29, 2}, {30, 2}, {31, 2}, {1000, 2}};
  for (const auto& c : cases) EXPECT_EQ(zorvi::segment_for_time(segments, 3, 30.0, c.t), c.segment) << c.t;
  // A gap between records matches none.
  segments[2].start = 25.0;
  // Segment 1 ends at 20 and segment 2 now starts at 25, so 22 falls between them and the result
  // is 0, not a neighbour.
  EXPECT_EQ(zorvi::segment_for_time(segments, 3, 40.0, 22), 0);
}

}  // namespace
