/*
 * Checks how p2p_request_list keeps byte ranges of numbered packs: inserting, merging, splitting,
 * measuring, filtering and printing them. The make helper sets the pack and range and leaves the
 * other fields at their defaults, and the of helper turns a list back into plain tuples, so order
 * and bounds can be compared in one step. Ranges include both ends, so 0 to 9 is ten bytes. The
 * current time is passed in as an argument, which keeps the expiry tests free of the real clock.
 */
#include "common/range_set.h"
#include "common/request.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace varnel;
using layout = std::vector<std::tuple<int64_t, uint64_t, uint64_t>>;  // pack, start, end

p2p_request make(int64_t packnum, uint64_t start, uint64_t end) {
  p2p_request r;
  r.packnum = packnum;
  r.start = start;
  r.end = end;
  return r;
}

// Gives pack, start and end in list order. Flags, times and spans are left out, so a test that
// cares about them must read the request itself.
layout of(const p2p_request_list& list) {
  layout out;
  for (const p2p_request& r : list.requests()) out.emplace_back(r.packnum, r.start, r.end);
  return out;
}

// Each case starts from a new list and checks the returned flag and the whole layout, so a refused
// insert must leave the list as it was. Modes 0 and 1 put the request in its ordered place and
// join overlaps within one pack; mode 1 also joins ranges that merely touch, such as 0-9 and
// 10-19. Modes 2 and 3 add at the back or front without merging.
TEST(RequestList, InsertModes) {
  struct insert_case {
    const char* name;
    layout before;
    p2p_request added;
    int mode;
    bool accepted;
    layout after;
  };
  // The bound of 1000 refuses 1000-1001, yet a whole-pack request ending at UINT64_MAX is
  // accepted. Adding one to that end wraps to zero, which matters to code that looks for touching
  // ranges.
  const insert_case cases[] = {
      {"touching kept apart", {{1, 0, 9}}, make(1, 10, 19), 0, true, {{1, 0, 9}, {1, 10, 19}}},
      {"touching merged", {{1, 0, 9}}, make(1, 10, 19), 1, true, {{1, 0, 19}}},
      {"overlap bridges two", {{1, 0, 9}, {1, 20, 29}}, make(1, 5, 25), 0, true, {{1, 0, 29}}},
      {"touching both sides", {{1, 0, 9}, {1, 11, 19}}, make(1, 10, 10), 1, true, {{1, 0, 19}}},
      {"other pack not merged", {{2, 0, 9}}, make(1, 5, 8), 0, true, {{1, 5, 8}, {2, 0, 9}}},
      {"ordered place", {{1, 0, 9}, {1, 30, 39}}, make(1, 15, 19), 0, true, {{1, 0, 9}, {1, 15, 19}, {1, 30, 39}}},
      {"whole pack meets all", {{1, 5, 9}}, make(1, 0, UINT64_MAX), 1, true, {{1, 0, UINT64_MAX}}},
      {"append unordered", {{2, 0, 9}}, make(1, 5, 8), 2, true, {{2, 0, 9}, {1, 5, 8}}},
      {"append overlapping", {{1, 0, 9}}, make(1, 5, 8), 2, true, {{1, 0, 9}, {1, 5, 8}}},
      {"prepend", {{1, 0, 9}}, make(2, 0, 9), 3, true, {{2, 0, 9}, {1, 0, 9}}},
      {"reversed refused", {{1, 0, 9}}, make(1, 9, 8), 1, false, {{1, 0, 9}}},
      {"beyond the bound", {{1, 0, 9}}, make(1, 1000, 1001), 2, false, {{1, 0, 9}}},
      {"unknown mode", {{1, 0, 9}}, make(1, 10, 19), 4, false, {{1, 0, 9}}},
  };
  for (const insert_case& c : cases) {
    SCOPED_TRACE(c.name);
    p2p_request_list list(1000);
    // Mode 2 stores the starting ranges exactly as written, without sorting or joining them before
    // the insert under test.
    for (const auto& r : c.before) ASSERT_TRUE(list.insert(make(std::get<0>(r), std::get<1>(r), std::get<2>(r)), 2));
    EXPECT_EQ(list.insert(c.added, c.mode), c.accepted);
    EXPECT_EQ(of(list), c.after);
  }
}

// Inserting 10-19 closes the gap between two stored requests and leaves one. For each field the
// first set value wins, looking at the new request, then the earlier range, then the later one.
// Zero counts as unset for flags, times and tag, and -1 for spans.
TEST(RequestList, MergeKeepsTheFirstValueThatIsSet) {
  p2p_request_list list;
  p2p_request a = make(1, 0, 9);
  a.flags = 0x4000;
  a.created = 100;
  a.span[0] = 1;
  a.span[1] = 2;
  p2p_request b = make(1, 20, 29);
  b.flags = 0x10;
  b.expiry = 500;
  b.tag = 9;
  list.insert(a, p2p_request_list::append);
  list.insert(b, p2p_request_list::append);
  p2p_request added = make(1, 10, 19);
  added.span[0] = 7;
  ASSERT_TRUE(list.insert(added, p2p_request_list::merge_touching));
  ASSERT_EQ(list.size(), 1u);
  const p2p_request& merged = list.requests().front();
  EXPECT_EQ(merged.start, 0u);
  EXPECT_EQ(merged.end, 29u);
  // Flags are not combined: joining the bits of both ranges would give 0x4010.
  EXPECT_EQ(merged.flags, 0x4000u);
  EXPECT_EQ(merged.created, 100);
  EXPECT_EQ(merged.expiry, 500);
  EXPECT_EQ(merged.play, 0);
  EXPECT_EQ(merged.tag, 9);
  EXPECT_EQ(merged.span[0], 7);  // the new request's own
  EXPECT_EQ(merged.span[1], 2);
  EXPECT_EQ(merged.span[2], -1);
  // Ends are inclusive, so 0-9 and 10-12 touch, while 11-12 leaves byte 10 out.
  EXPECT_TRUE(mergeable(make(1, 0, 9), make(1, 10, 12)));
  EXPECT_FALSE(mergeable(make(1, 0, 9), make(1, 11, 12)));
  EXPECT_FALSE(mergeable(make(1, 0, 9), make(2, 5, 6)));
}

TEST(RequestList, SplitAndQueries) {
  p2p_request_list list;
  // A piece length of zero could never use up the range, so it is refused.
  EXPECT_FALSE(list.split(make(1, 0, 24), 0));
  ASSERT_TRUE(list.split(make(1, 0, 24), 10));
  ASSERT_TRUE(list.split(make(2, 0, 4), 10));
  EXPECT_EQ(of(list), (layout{{1, 0, 9}, {1, 10, 19}, {1, 20, 24}, {2, 0, 4}}));
  EXPECT_EQ(list.total_length(), 30u);
  // Counts to the end of the piece that holds the position: 19 - 12 + 1 = 8, without going on into
  // 20-24. Pack 2 has no piece at 12 and gives zero.
  EXPECT_EQ(list.remaining(1, 12), 8u);
  EXPECT_EQ(list.remaining(2, 12), 0u);
  // The three pieces of pack 1 give 5 + 10 + 3 = 18 bytes. For pack 2 the query runs past the
  // stored end, and just the five stored bytes count.
  EXPECT_EQ(list.covered(1, 5, 22), 18u);
  EXPECT_EQ(list.covered(2, 0, 100), 5u);
  EXPECT_TRUE(list.contains(1, 0, 24));
  EXPECT_FALSE(list.contains(1, 0, 25));

  // Adding a list to its own copy brings no new bytes; the merging mode closes the seams between
  // touching pieces.
  p2p_request_list copy = list;
  EXPECT_TRUE(copy.insert_all(list, p2p_request_list::merge_touching));
  EXPECT_EQ(of(copy), (layout{{1, 0, 24}, {2, 0, 4}}));
}

TEST(RequestList, CollectPresentAndCovered) {
  p2p_request_list wanted;
  for (uint64_t s : {0, 20, 40}) wanted.insert(make(-1, s, s + 9), p2p_request_list::append);
  p2p_range_set present(100);
  present.add(0, 25);
  present.add(40, 49);
  p2p_request_list found;
  // A request is collected when its whole range is present, so 20-29 is dropped because the set
  // stops at 25.
  ASSERT_TRUE(wanted.collect_present(present, found));
  EXPECT_EQ(of(found), (layout{{-1, 0, 9}, {-1, 40, 49}}));

  // A request of a pack breaks the precondition: reported, nothing collected.
  wanted.insert(make(3, 0, 1), p2p_request_list::append);
  p2p_request_list none;
  testing::internal::CaptureStderr();
  // The offending request stands last, behind ranges that would match, so an empty result shows
  // that earlier matches are not handed out either.
  EXPECT_FALSE(wanted.collect_present(present, none));
  const std::string report = testing::internal::GetCapturedStderr();
  // The expected text stops before the line number, so moving the assertion within its file does
  // not break the test.
  EXPECT_NE(report.find("Assertion failed: request.packnum_ == -1, file request.cpp, line "), std::string::npos)
      << report;
  EXPECT_TRUE(none.empty());

  p2p_request_list pieces, by, covered;
  for (const auto& r : layout{{1, 0, 9}, {1, 10, 19}, {2, 0, 5}})
    pieces.insert(make(std::get<0>(r), std::get<1>(r), std::get<2>(r)), p2p_request_list::append);
  by.insert(make(1, 0, 14), p2p_request_list::append);
  by.insert(make(2, 3, 5), p2p_request_list::append);
  // Partial cover is not enough: 10-19 is covered up to 14 and pack 2 lacks bytes 0-2, so both
  // stay out.
  pieces.collect_covered(by, covered);
  EXPECT_EQ(of(covered), (layout{{1, 0, 9}}));
}

TEST(RequestList, TimesAndExpiryOnAControlledClock) {
  const int64_t second = 10000000;  // ticks
  p2p_request_list list;
  p2p_request first;
  EXPECT_EQ(list.seconds_to_first_expiry(0, &first), 100000000);
  list.insert(make(1, 0, 9), p2p_request_list::append);
  list.insert(make(2, 0, 9), p2p_request_list::append);
  const int64_t now = 1000 * second;
  list.set_times(now, 5);
  for (const p2p_request& r : list.requests()) {
    EXPECT_EQ(r.created, now);
    EXPECT_EQ(r.expiry, now + 5 * second);
  }
  // Both requests expire at the same moment, and the tie goes to the one that comes first in the
  // list. The result is 5 - 2 = 3 seconds here and 5 - 9 = -4 once the expiry has passed.
  EXPECT_EQ(list.seconds_to_first_expiry(now + 2 * second, &first), 3);
  EXPECT_EQ(first.packnum, 1);
  EXPECT_EQ(list.seconds_to_first_expiry(now + 9 * second), -4);
  // A request that never expires is not overdue.
  list.insert(make(0, 0, 9), p2p_request_list::prepend);
  // The two requests behind the new front one are four seconds overdue, yet the result is the same
  // as for an empty list.
  EXPECT_EQ(list.seconds_to_first_expiry(now + 9 * second), 100000000);
}

TEST(RequestList, Texts) {
  const int64_t second = 10000000;
  p2p_request r = make(1, 0, 9);
  r.flags = 0x4000 | request_flags::whole_data | request_flags::media_header;
  r.span[0] = 5;
  r.span[2] = 8;
  r.created = 1 * second;
  r.expiry = 6 * second;
  EXPECT_EQ(r.short_text(), "packnum=1offset=0--9 length=10");
  // The time pair shows span[0] and span[2]. The expiry pair counts from creation and then from
  // the given moment: 6 - 1 = 5 and 6 - 8 = -2, so the second dash in 5--2 is a minus sign.
  EXPECT_EQ(r.long_text(8 * second),
            "HIGH-URGENT|WHOLE-DATA|MEDIA-HEADER offset=0-9 length=10 packnum=1 time=5-8 expiry=5--2 "
            "play=infinite-infinite");
  r.flags = request_flags::time_offset;
  r.expiry = 0;
  r.play = 4 * second;
  EXPECT_EQ(r.long_text(2 * second),
            "UNKNOWN\t|TIME-OFFSET offset=0-9 length=10 packnum=1 time=5-8 expiry=infinite-infinite play=3-2");

  p2p_request_list list;
  list.insert(make(1, 0, 9), p2p_request_list::append);
  list.insert(make(2, 5, 5), p2p_request_list::append);
  const std::string one = "UNKNOWN\t offset=0-9 length=10 packnum=1 time=-1--1 expiry=infinite-infinite "
                          "play=infinite-infinite";
  const std::string two = "UNKNOWN\t offset=5-5 length=1 packnum=2 time=-1--1 expiry=infinite-infinite "
                          "play=infinite-infinite";
  // Layouts 0 and 1 use the long text, 2 and 3 the short one, while 4 and 7 print the count and
  // the total size, 10 + 1 = 11.
  EXPECT_EQ(list.dump(0, 0), "total size=11\n\t" + one + "\n\t" + two + "\n");
  EXPECT_EQ(list.dump(1, 0, "> "), "> " + one + "\n> " + two + "\n");
  EXPECT_EQ(list.dump(2, 0), "[ packnum=1offset=0--9 length=10] [ packnum=2offset=5--5 length=1] ");
  EXPECT_EQ(list.dump(3, 0), "\tpacknum=1offset=0--9 length=10\n\tpacknum=2offset=5--5 length=1\n");
  EXPECT_EQ(list.dump(4, 0, "req"), "req count=  2 size=      11");
  EXPECT_EQ(list.dump(7, 0), "  2 :      11");
}

TEST(RequestList, VisualBitmapOfOnePack) {
  p2p_request_list list(10000);
  list.insert(make(1, 0, 4999), p2p_request_list::append);
  list.insert(make(2, 5000, 9999), p2p_request_list::append);
  p2p_range_set same(10000);
  same.add(0, 4999);
  // Pack 2 fills the other half of the bound, so a bitmap that ignored the pack number would
  // differ from 0-4999 alone.
  EXPECT_EQ(list.visual_bitmap(1), same.visual_bitmap());
  EXPECT_EQ(list.visual_bitmap(3), "");
}

}  // namespace
