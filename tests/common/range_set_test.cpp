/*
 * Tests a set of positions kept as sorted inclusive ranges inside a space of fixed size. Small
 * cases first pin merging, clipping, splitting and each query with numbers that can be checked by
 * hand. A long random run then compares the set with a plain vector of bits after every step, and
 * the last test fixes the printed bitmap.
 */
#include "common/range_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace {

using varnel::p2p_range_set;
using ranges = std::vector<std::pair<uint64_t, uint64_t>>;

// Copies the ranges into a vector so that a whole set can be compared with a literal list.
ranges all(const p2p_range_set& set) { return ranges(set.ranges().begin(), set.ranges().end()); }

TEST(RangeSet, AddMergesTouchingAndClipsToTheSpace) {
  p2p_range_set set(100);
  EXPECT_TRUE(set.add(10, 19));
  // 19 and 20 are neighbours, so the two ranges become one although they do not overlap.
  EXPECT_TRUE(set.add(20, 29));
  EXPECT_EQ(all(set), (ranges{{10, 29}}));
  EXPECT_TRUE(set.add(95, 200));
  // An add that starts at the space's size or runs backwards is refused, while 95 to 200 above is
  // accepted and cut at 99.
  EXPECT_FALSE(set.add(100, 120));
  EXPECT_FALSE(set.add(50, 49));
  EXPECT_EQ(all(set), (ranges{{10, 29}, {95, 99}}));
  // One add bridging both ranges and the gap between.
  EXPECT_TRUE(set.add(0, 94));
  EXPECT_EQ(all(set), (ranges{{0, 99}}));
}

TEST(RangeSet, RemoveTrimsAndSplits) {
  p2p_range_set set(100);
  set.add(10, 29);
  EXPECT_EQ(set.remove(15, 16), 2u);
  EXPECT_EQ(all(set), (ranges{{10, 14}, {17, 29}}));
  // The result counts the positions that were really held: of 0 to 11 only 10 and 11 were.
  EXPECT_EQ(set.remove(0, 11), 2u);
  EXPECT_EQ(set.remove(28, 500), 2u);
  EXPECT_EQ(all(set), (ranges{{12, 14}, {17, 27}}));
  EXPECT_EQ(set.remove(100, 200), 0u);
  EXPECT_EQ(set.remove(20, 19), 0u);

  p2p_range_set other(100);
  other.add(13, 20);
  set.remove_all(other);
  EXPECT_EQ(all(set), (ranges{{12, 12}, {21, 27}}));
}

TEST(RangeSet, QueriesOverTwoRanges) {
  p2p_range_set set(100);
  set.add(10, 29);
  set.add(40, 49);
  EXPECT_EQ(set.covered(0, 99), 30u);
  // Five positions come from each range, 25 to 29 and 40 to 44.
  EXPECT_EQ(set.covered(25, 44), 10u);
  EXPECT_EQ(set.covered(30, 39), 0u);
  EXPECT_TRUE(set.contains(12, 20));
  EXPECT_FALSE(set.contains(25, 44));
  EXPECT_TRUE(set.ends_beyond(48));
  EXPECT_FALSE(set.ends_beyond(49));
  // Both directions count the start itself: 12 to 29 is 18 long, and 12 back to 10 is 3.
  EXPECT_EQ(set.run_length(12, true), 18u);
  EXPECT_EQ(set.run_length(12, false), 3u);
  EXPECT_EQ(set.run_length(35, true), 0u);
  EXPECT_EQ(set.next_gap(12, true), 30u);
  EXPECT_EQ(set.next_gap(45, false), 39u);
  EXPECT_EQ(set.next_gap(500, false), 99u);  // clipped to the space
  EXPECT_EQ(set.extent(15, 20), 15u);        // to the range's end
  EXPECT_EQ(set.extent(15, 60), 46u);        // to b
  EXPECT_EQ(set.extent(35, 60), 0u);
  EXPECT_EQ(set.extent(15, 14), 0u);
  uint64_t start = 0, end = 0;
  ASSERT_TRUE(set.first_range(start, end));
  EXPECT_EQ(start, 10u);
  EXPECT_EQ(end, 29u);

  p2p_range_set within(100);
  // Only the part of the other set inside the window is added; the call returns false when there
  // is none.
  EXPECT_TRUE(within.add_within(set, 20, 45));
  EXPECT_EQ(all(within), (ranges{{20, 29}, {40, 45}}));
  EXPECT_FALSE(within.add_within(set, 30, 39));

  const p2p_range_set empty_space(0);
  EXPECT_EQ(empty_space.next_gap(7, true), 0u);
  EXPECT_FALSE(empty_space.first_range(start, end));
}

// Random adds and removes against a vector of bits: after every step the
// ranges must be sorted, apart by at least one position, inside the space, and
// every query must agree with the bits.
TEST(RangeSet, AgreesWithABitVectorOverRandomOperations) {
  const uint64_t size = 300;
  // The fixed seed makes a failing step repeatable.
  std::mt19937_64 random(20240527);
  auto position = [&](uint64_t limit) { return random() % limit; };
  p2p_range_set set(size);
  std::vector<bool> bits(size);
  auto bits_held = [&](uint64_t s, uint64_t e) {
    uint64_t n = 0;
    for (uint64_t i = s; i <= std::min(e, size - 1); ++i) n += bits[i];
    return n;
  };
  for (int step = 0; step < 100000; ++step) {
    SCOPED_TRACE(step);
    // The arithmetic is unsigned: s = 2 with a zero offset gives e = 2 - 5, which wraps to a huge
    // end. That counts as a valid range clipped to the space, not as a reversed one.
    uint64_t s = position(size + 20), e = s + position(40) - 5;  // some beyond the space, some reversed
    // Three cases in eight add, two remove, and the rest only repeat the queries at new positions.
    switch (random() % 8) {
      case 0:
      case 1:
      case 2: {
        const bool accepted = set.add(s, e);
        ASSERT_EQ(accepted, e >= s && s < size);
        if (accepted)
          for (uint64_t i = s; i <= std::min(e, size - 1); ++i) bits[i] = true;
        break;
      }
      case 3:
      case 4: {
        const uint64_t expected = e >= s && s < size ? bits_held(s, e) : 0;
        ASSERT_EQ(set.remove(s, e), expected);
        if (expected)
          for (uint64_t i = s; i <= std::min(e, size - 1); ++i) bits[i] = false;
        break;
      }
      default:
        break;
    }
    uint64_t last_end = 0;
    bool first = true;
    for (const auto& range : set.ranges()) {
      ASSERT_LE(range.first, range.second);
      ASSERT_LT(range.second, size);
      // Touching ranges would fail here: after one that ends at 14, the next may start at 16 at
      // the earliest.
      ASSERT_TRUE(first || range.first > last_end + 1) << range.first;
      first = false;
      last_end = range.second;
    }
    // q may lie past the space, where no bits are counted, so contains must then be false.
    const uint64_t p = position(size), q = p + position(30);
    ASSERT_EQ(set.covered(p, q), bits_held(p, q));
    ASSERT_EQ(set.contains(p, q), bits_held(p, q) == q - p + 1);
    uint64_t forward = 0, backward = 0;
    while (p + forward < size && bits[p + forward]) ++forward;
    while (backward <= p && bits[p - backward]) ++backward;
    ASSERT_EQ(set.run_length(p, true), forward);
    ASSERT_EQ(set.run_length(p, false), backward);
    ASSERT_EQ(set.next_gap(p, true), p + forward);
    ASSERT_EQ(set.next_gap(p, false), p - backward);  // wraps to all ones when held down to 0
    // p + forward - 1 is the end of the run holding p. The extent reaches to that end or to q,
    // whichever is further, and is 0 if p is not held.
    ASSERT_EQ(set.extent(p, q), bits[p] ? std::max(p + forward - 1, q) - p + 1 : 0);
    ASSERT_EQ(set.ends_beyond(p), bits_held(p + 1, size) > 0);
  }
}

TEST(RangeSet, VisualBitmap) {
  p2p_range_set set(10000);
  EXPECT_EQ(set.visual_bitmap(), "");
  set.add(0, 4999);
  std::string expected = "visual bitmap : block_size=10\n";
  // A thousand blocks of 10 positions are printed, with a space after every 20 and a line break
  // instead after every 100. Block 499 still shows its digit although the position after it, 5000,
  // is not held.
  for (int i = 0; i < 1000; ++i) {
    expected += i < 500 ? static_cast<char>('0' + i % 10) : '-';
    expected += (i + 1) % 100 == 0 ? "\n" : (i + 1) % 20 == 0 ? " " : "";
  }
  EXPECT_EQ(set.visual_bitmap(), expected);

  // A block held in part is "+"; each block is judged over its first position
  // and the next block's first.
  set.clear();
  set.add(20, 30);
  // The header takes 30 characters. Block 1 is "+" only because it also looks at 20, block 2 is
  // full, and block 3 holds just its first position, 30.
  EXPECT_EQ(set.visual_bitmap().substr(30, 6), "-+2+--");

  // Below 1000 positions the blocks are empty and all show their digit.
  p2p_range_set tiny(50);
  tiny.add(40, 40);
  EXPECT_EQ(tiny.visual_bitmap().substr(0, 51),
            "visual bitmap : block_size=0\n01234567890123456789 0");
}

}  // namespace
