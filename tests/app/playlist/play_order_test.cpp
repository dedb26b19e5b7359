#include "app/playlist/play_order.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

const next_item none{};
next_item row(int r) { return {next_item::list_row, r}; }
const next_item again{next_item::current_path, -1};

// Hands out the given numbers in turn, then repeats the last.
struct draws {
  std::vector<unsigned> values;
  size_t used = 0;
  unsigned operator()() { return values[std::min(used++, values.size() - 1)]; }
};

TEST(PlayOrderTest, NextItemByModeAndPosition) {
  struct {
    const char* name;
    next_item_facts facts;
    next_item expected;
  } cases[] = {
      // mode, rows, current row, current failed, every row failed
      {"order: the next row", {0, 3, 0, false, false, {}}, row(1)},
      {"order: the last row ends play", {0, 3, 2, false, false, {}}, none},
      {"order: a path in no row ends play", {0, 3, -1, false, false, {}}, none},
      {"order: empty list", {0, 0, -1, false, false, {}}, none},
      {"loop: the next row", {1, 3, 1, false, false, {}}, row(2)},
      {"loop: after the last comes the first", {1, 3, 2, false, false, {}}, row(0)},
      {"loop: a path in no row starts at the first", {1, 3, -1, false, false, {}}, row(0)},
      {"loop: one row plays again", {1, 1, 0, false, false, {}}, row(0)},
      {"loop: empty list", {1, 0, -1, false, false, {}}, none},
      {"random: empty list", {2, 0, -1, false, false, {}}, none},
      {"single: never a next", {3, 3, 0, false, false, {}}, none},
      {"single loop: the current path again", {4, 3, 1, false, false, {}}, again},
      {"single loop: also when it is in no row", {4, 0, -1, false, false, {}}, again},
      {"unknown mode", {5, 3, 0, false, false, {}}, none},
      {"negative mode", {-1, 3, 0, false, false, {}}, none},
      // A failed play moves on, but never replays what just failed and stops
      // once every row has failed.
      {"single loop: a failed path is not retried", {4, 3, 1, true, false, {}}, none},
      {"order: after a failure the next row", {0, 3, 0, true, false, {}}, row(1)},
      {"loop: after a failure the next row", {1, 3, 2, true, false, {}}, row(0)},
      {"loop: every row failed", {1, 3, 2, true, true, {}}, none},
      {"loop: the only row failed", {1, 1, 0, true, true, {}}, none},
      {"random: every row failed", {2, 3, 1, true, true, {}}, none},
      {"order: every row failed", {0, 3, 0, true, true, {}}, none},
  };
  for (const auto& c : cases) {
    draws numbers{{7}};
    EXPECT_EQ(choose_next_item(c.facts, std::ref(numbers)), c.expected) << c.name;
  }
}

TEST(PlayOrderTest, RandomModeAvoidsTheCurrentRowForTenDraws) {
  struct {
    const char* name;
    next_item_facts facts;
    std::vector<unsigned> numbers;
    next_item expected;
    size_t draws_used;
  } cases[] = {
      {"first draw differs", {2, 5, 1, false, false, {}}, {8}, row(3), 1},
      {"draws that hit the current row are redrawn", {2, 5, 1, false, false, {}}, {6, 11, 4}, row(4), 3},
      {"ten hits fall back to the first row", {2, 5, 3, false, false, {}}, {3}, row(0), 10},
      {"one playing row is chosen again", {2, 1, 0, false, false, {}}, {12345}, row(0), 10},
      {"a path in no row takes any row", {2, 4, -1, false, false, {}}, {6}, row(2), 1},
      {"a failed first row is not the fallback", {2, 3, 0, true, false, {}}, {3}, row(1), 10},
  };
  for (const auto& c : cases) {
    draws numbers{c.numbers};
    EXPECT_EQ(choose_next_item(c.facts, std::ref(numbers)), c.expected) << c.name;
    EXPECT_EQ(numbers.used, c.draws_used) << c.name;
  }
}

TEST(PlayOrderTest, RandomModeDrawsOnlyRowsThatHaveNotFailed) {
  // Rows 0, 2, 3 and 5 of 7 failed since the last good open.
  const auto failed = [](int row) { return row == 0 || row == 2 || row == 3 || row == 5; };
  struct {
    const char* name;
    int current_row;
    bool current_failed;
    std::vector<unsigned> numbers;
    next_item expected;
    size_t draws_used;
  } cases[] = {
      {"failed rows are redrawn", 1, false, {2, 10, 6}, row(6), 3},
      {"ten misses: the next good row after the last draw", 1, false, {5}, row(6), 10},
      {"the search wraps past the end", 6, true, {5}, row(1), 10},
      {"the current row is never the next one found", 4, true, {3}, row(6), 10},
  };
  for (const auto& c : cases) {
    next_item_facts facts{2, 7, c.current_row, c.current_failed, false, failed};
    draws numbers{c.numbers};
    EXPECT_EQ(choose_next_item(facts, std::ref(numbers)), c.expected) << c.name;
    EXPECT_EQ(numbers.used, c.draws_used) << c.name;
  }
  // Every other row failed: the current one plays again, unless it failed
  // too (the caller has then stopped already).
  const auto all_but_1 = [](int row) { return row != 1; };
  draws numbers{{4}};
  EXPECT_EQ(choose_next_item({2, 3, 1, false, false, all_but_1}, std::ref(numbers)), row(1));
  EXPECT_EQ(choose_next_item({2, 3, -1, false, false, [](int) { return true; }}, std::ref(numbers)), none);
}

// A failed row stays failed after a good play: order and loop pass over it,
// so one playable file among missing ones plays again without walking them.
TEST(PlayOrderTest, ListModesPassOverRowsThatFailed) {
  // Of 6 rows, rows 1, 2 and 4 failed.
  const auto failed = [](int row) { return row == 1 || row == 2 || row == 4; };
  const auto all_but_0 = [](int row) { return row != 0; };
  struct {
    const char* name;
    int mode, current_row;
    bool current_failed;
    std::function<bool(int)> row_failed;
    next_item expected;
  } cases[] = {
      {"order: the next good row", 0, 0, false, failed, row(3)},
      {"order: after a failure too", 0, 2, true, failed, row(3)},
      {"order: only failed rows follow", 0, 3, false, failed, row(5)},
      {"order: none after the last good row", 0, 5, false, all_but_0, none},
      {"order: a path in no row ends play", 0, -1, false, failed, none},
      {"loop: the next good row", 1, 0, false, failed, row(3)},
      {"loop: past the end to the first good row", 1, 5, false, failed, row(0)},
      {"loop: a path in no row starts at the first good row", 1, -1, false, all_but_0, row(0)},
      {"loop: the one good row plays again", 1, 0, false, all_but_0, row(0)},
      {"loop: from a failed row to the one good row", 1, 3, true, all_but_0, row(0)},
  };
  for (const auto& c : cases) {
    draws numbers{{7}};
    EXPECT_EQ(choose_next_item({c.mode, 6, c.current_row, c.current_failed, false, c.row_failed}, std::ref(numbers)),
              c.expected)
        << c.name;
  }
}

// One playable row among missing ones, each good play clearing only its own
// row: the road keeps coming back to the good row, and no missing row is
// tried twice (list loop tries each once, random play some).
TEST(PlayOrderTest, OneGoodRowAmongMissingOnesSettles) {
  for (int mode : {1, 2}) {
    const int n = 300;
    std::vector<bool> failed(n);
    std::vector<int> tries(n);
    int current = 0, good_plays = 0;
    unsigned seed = 99;
    const auto draw = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int step = 0; step < 10 * n && good_plays < 5; ++step) {
      ++tries[size_t(current)];
      const bool good = current == 0;
      good_plays += good;
      failed[size_t(current)] = !good;
      next_item_facts facts{mode, n, current, !good, false, [&failed](int r) { return bool(failed[size_t(r)]); }};
      const next_item next = choose_next_item(facts, draw);
      ASSERT_EQ(next.what, next_item::list_row) << "mode " << mode;
      current = next.row;
    }
    EXPECT_EQ(good_plays, 5) << "mode " << mode;
    for (int row = 1; row < n; ++row)
      EXPECT_EQ(tries[size_t(row)], mode == 1 ? 1 : std::min(tries[size_t(row)], 1)) << "mode " << mode << " row " << row;
  }
}

// A list whose files are all missing, walked by the failure road: each row is
// tried once, and the road stops when the last has failed.
TEST(PlayOrderTest, AListOfMissingFilesIsTriedOncePerRow) {
  for (int mode : {0, 1, 2}) {
    const int n = 500;
    std::vector<bool> failed(n);
    int failures = 0;
    int current = 0;
    unsigned seed = 12345;
    const auto draw = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int step = 0; step <= n; ++step) {
      ASSERT_FALSE(failed[size_t(current)]) << "mode " << mode << ": row " << current << " tried twice";
      failed[size_t(current)] = true;
      ++failures;
      next_item_facts facts{mode, n, current, true, failures == n, [&failed](int r) { return bool(failed[size_t(r)]); }};
      const next_item next = choose_next_item(facts, draw);
      if (next.what == next_item::nothing) break;
      ASSERT_EQ(next.what, next_item::list_row);
      current = next.row;
    }
    EXPECT_EQ(failures, n) << "mode " << mode;
  }
}

// The play button while nothing plays: the held path again, else the play
// mode's row, else the first row, else the user's choice (nothing).
TEST(PlayOrderTest, TheStoppedPlayButtonStartsTheHeldPathOrARowOrAsks) {
  const auto first_failed = [](int row) { return row == 0; };
  struct {
    const char* name;
    bool holds_path;
    next_item_facts facts;  // mode, rows, current row (-1: no path), ...
    next_item expected;
    size_t draws_used;
  } cases[] = {
      {"a held path plays again, whatever the mode", true, {3, 3, 1, false, false, {}}, again, 0},
      {"also a held path in no row", true, {0, 3, -1, false, false, {}}, again, 0},
      {"also a held path that failed", true, {1, 3, 2, true, true, {}}, again, 0},
      {"also with an empty list", true, {0, 0, -1, false, false, {}}, again, 0},
      {"order gives no row after none: the first", false, {0, 3, -1, false, false, {}}, row(0), 0},
      {"loop starts at its first good row", false, {1, 3, -1, false, false, first_failed}, row(1), 0},
      {"random draws a row", false, {2, 4, -1, false, false, {}}, row(2), 1},
      {"single gives none: the first", false, {3, 3, -1, false, false, {}}, row(0), 0},
      {"single loop has no path to repeat: the first", false, {4, 3, -1, false, false, {}}, row(0), 0},
      {"an unknown mode: the first", false, {9, 3, -1, false, false, {}}, row(0), 0},
      {"an empty list: the user chooses", false, {1, 0, -1, false, false, {}}, none, 0},
      {"an empty list in random play", false, {2, 0, -1, false, false, {}}, none, 0},
  };
  for (const auto& c : cases) {
    draws numbers{{6}};
    EXPECT_EQ(choose_stopped_play(c.holds_path, c.facts, std::ref(numbers)), c.expected) << c.name;
    EXPECT_EQ(numbers.used, c.draws_used) << c.name;
  }
}

}  // namespace
