#include "PlayCore/ffmpeg/net/cache_aggregation.h"
#include "PlayCore/ffmpeg/net/cache_manager.h"

#include "tests/support/eventually.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <fstream>
#include <future>
#include <random>
#include <sstream>
#include <thread>

namespace zorvi {
namespace {

using block_list = cache_aggregation::block_list;

// The byte at offset of a block written by download number `gen` (1..3):
// which download a cached byte came from can be read back from it.
uint8_t pattern(int64_t offset, int gen) { return static_cast<uint8_t>(offset + 64 * gen); }

cache_aggregation::block data(int64_t start, int64_t end, int gen = 1) {
  auto b = std::make_shared<buffer>(start, end, cache_aggregation::data_kind);
  std::string bytes;
  for (int64_t i = 0; i < end - start + 1; ++i) bytes.push_back(static_cast<char>(pattern(start + i, gen)));
  std::ostream(b.get()).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return b;
}

int put(cache_aggregation& c, cache_aggregation::block b) { return c.put_cache_block(block_list{std::move(b)}); }

// The block runs of the dump ("0-9/1 10-99/0"), without the heading line.
std::string cover(cache_aggregation& c) {
  std::ostringstream out;
  c.dump(out);
  std::string text = out.str().substr(out.str().find('\n') + 1);
  text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Which download each cached byte of [0, end] came from: "10-19=1 20-24=2".
std::string owners(cache_aggregation& c, int64_t end) {
  std::ostringstream out;
  int64_t run_start = -1;
  int run_gen = -1;
  auto flush = [&](int64_t last) {
    if (run_gen > 0) out << (out.tellp() > 0 ? " " : "") << run_start << "-" << last << "=" << run_gen;
  };
  for (int64_t o = 0; o <= end; ++o) {
    int size = 0;
    int gen = 0;
    unsigned char byte = 0;
    int got = 0;
    if (c.get_continuous_size(o, &size) == 0 && size > 0 && c.get_cache_block(o, &byte, 1, &got) == 1)
      gen = static_cast<uint8_t>(byte - static_cast<uint8_t>(o)) / 64;
    if (gen != run_gen) {
      flush(o - 1);
      run_start = o;
      run_gen = gen;
    }
  }
  flush(end);
  return out.str();
}

struct block_spec {
  int64_t start, end;
  int gen;
};

// A merged block gives way to the data block holding its start and trims the
// front of the one holding its end; the cover stays exact.
TEST(CacheMerge, KeepsTheCoverExact) {
  struct row {
    const char* what;
    std::vector<block_spec> before;
    block_spec merged;
    const char* cover;
    const char* owners;
  } rows[] = {
      {"into a hole", {}, {10, 19, 1}, "0-9/0 10-19/1 20-99/0", "10-19=1"},
      {"at the range start", {}, {0, 9, 1}, "0-9/1 10-99/0", "0-9=1"},
      {"up to the range end", {}, {90, 99, 1}, "0-89/0 90-99/1", "90-99=1"},
      {"inside a data block", {{10, 29, 1}}, {15, 20, 2}, "0-9/0 10-29/1 30-99/0", "10-29=1"},
      {"over two data blocks", {{10, 19, 1}, {30, 39, 2}}, {15, 34, 3}, "0-9/0 10-39/1 40-99/0",
       "10-19=1 20-34=3 35-39=2"},
      {"from a hole into data", {{30, 39, 1}}, {20, 35, 2}, "0-19/0 20-39/1 40-99/0", "20-35=2 36-39=1"},
      {"from data into a hole", {{10, 19, 1}}, {15, 24, 2}, "0-9/0 10-24/1 25-99/0", "10-19=1 20-24=2"},
      {"ending with a data block", {{10, 19, 1}, {20, 29, 2}}, {5, 29, 3}, "0-4/0 5-29/1 30-99/0", "5-29=3"},
      {"the whole range", {{10, 19, 1}}, {0, 99, 2}, "0-99/1", "0-99=2"},
      {"past the range end", {}, {95, 100, 1}, "0-99/0", ""},
  };
  for (const row& r : rows) {
    cache_aggregation c;
    c.max_offset(99);
    for (const block_spec& b : r.before) ASSERT_EQ(0, put(c, data(b.start, b.end, b.gen))) << r.what;
    EXPECT_EQ(0, put(c, data(r.merged.start, r.merged.end, r.merged.gen))) << r.what;
    EXPECT_EQ(r.cover, cover(c)) << r.what;
    EXPECT_EQ(r.owners, owners(c, 99)) << r.what;
  }
}

TEST(CacheMerge, RefusesBlocksThatAreNotWholeData) {
  cache_aggregation c;
  c.max_offset(99);
  auto hole = std::make_shared<buffer>(0, 9, cache_aggregation::hole_kind);
  auto short_data = data(0, 9);
  short_data->set_end(19);  // claims 20 bytes, holds 10
  auto backwards = data(5, 9);
  backwards->set_start(10);
  block_list list{nullptr, hole, short_data, backwards};
  EXPECT_EQ(0, c.put_cache_block(list));
  EXPECT_EQ(-1, c.put_cache_block({}));
  EXPECT_EQ("0-99/0", cover(c));
  EXPECT_EQ(0, c.cached_bytes());
}

TEST(CacheRead, CopiesConsecutiveDataAndStopsAtAHole) {
  cache_aggregation c;
  c.max_offset(99);
  ASSERT_EQ(0, put(c, data(0, 19)));
  ASSERT_EQ(0, put(c, data(20, 29, 2)));
  unsigned char buf[100];
  int got = -1;
  EXPECT_EQ(1, c.get_cache_block(20, buf, 100, &got));  // last 10 bytes before the hole
  EXPECT_EQ(10, got);
  EXPECT_EQ(1, c.get_cache_block(15, buf, 100, &got));  // across two data blocks
  EXPECT_EQ(15, got);
  EXPECT_EQ(pattern(15, 1), buf[0]);
  EXPECT_EQ(pattern(20, 2), buf[5]);
  EXPECT_EQ(1, c.get_cache_block(15, buf, 3, &got));
  EXPECT_EQ(3, got);
  EXPECT_EQ(0, c.get_cache_block(15, buf, 0, &got));
  EXPECT_EQ(-34, c.get_cache_block(100, buf, 10, &got));  // range end + 1, at once
  EXPECT_EQ(-34, c.get_cache_block(-1, buf, 10, &got));
  EXPECT_EQ(-34, c.get_cache_block(0, nullptr, 10, &got));
  cache_aggregation empty;
  EXPECT_EQ(-34, empty.get_cache_block(0, buf, 10, &got));
}

// Starts a read of 10 bytes at offset on its own thread and waits until it
// is blocked there: a completion over the offset then reports a waiting
// reader (a completion without data only makes it look again).
std::future<std::pair<int, int>> blocked_read(cache_aggregation& c, int64_t offset, unsigned char* buf) {
  auto reader = std::async(std::launch::async, [&c, offset, buf] {
    int got = 0;
    int r = c.get_cache_block(offset, buf, 10, &got);
    return std::make_pair(r, got);
  });
  EXPECT_TRUE(velor_test::eventually([&] { return c.complete_range(offset, offset, 0) == 1; }));
  return reader;
}

TEST(CacheRead, BlockedReaderWakesOnACompletedDownload) {
  cache_aggregation c;
  c.max_offset(99);
  unsigned char buf[10];
  auto reader = blocked_read(c, 50, buf);
  EXPECT_EQ(0, c.complete_range(0, 44, 0));  // not the reader's range
  ASSERT_EQ(0, put(c, data(45, 54)));
  // The reader may still be looking after the probe's wake-up, and find the
  // bytes itself; otherwise only this completion releases it.
  c.complete_range(45, 54, 0);
  const bool released = reader.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  c.abort = 1;  // so that a failure does not hang on the reader
  ASSERT_TRUE(released) << "the reader stayed blocked";
  EXPECT_EQ(std::make_pair(1, 5), reader.get());
  EXPECT_EQ(pattern(50, 1), buf[0]);
}

TEST(CacheRead, SixthFailureReachesTheReader) {
  cache_aggregation c;
  c.max_offset(99);
  unsigned char buf[10];
  auto reader = blocked_read(c, 50, buf);
  for (int i = 0; i < cache_aggregation::absorbed_failures; ++i) EXPECT_EQ(0, c.complete_range(40, 60, -5)) << i;
  EXPECT_EQ(std::future_status::timeout, reader.wait_for(std::chrono::milliseconds(0)));
  EXPECT_EQ(1, c.complete_range(40, 60, -5));
  EXPECT_EQ(std::make_pair(-5, 0), reader.get());
  EXPECT_EQ(-1, c.complete_range(60, 40, 0));
}

TEST(CacheRead, AbortEndsABlockedRead) {
  cache_aggregation c;
  c.max_offset(99);
  unsigned char buf[10];
  auto reader = blocked_read(c, 0, buf);
  c.abort = 1;
  EXPECT_EQ(std::make_pair(0, 0), reader.get());
}

TEST(CacheCheck, ReportsTheNextMissingRunAndSchedulesIt) {
  cache_aggregation c;
  c.max_offset(99);
  ASSERT_EQ(0, put(c, data(0, 9)));
  ASSERT_EQ(0, put(c, data(20, 29)));
  struct row {
    int64_t offset;
    int st;
    int64_t next;
    int64_t request_start, request_end;  // -2: no request
  } rows[] = {
      {0, 0, 10, 10, 19},
      {5, 0, 10, 10, 19},
      {12, 0, 12, 12, 19},
      {20, 0, 30, 30, -1},  // the run reaches the map's end
      {5, 1, 10, -2, -2},   // a download is in flight
  };
  for (const row& r : rows) {
    c.st = r.st;
    std::vector<block_list> requests;
    int64_t next = -1;
    EXPECT_EQ(0, c.check_cache_block(r.offset, requests, &next)) << r.offset;
    EXPECT_EQ(3u, requests.size());
    EXPECT_EQ(r.next, next) << r.offset;
    if (r.request_start == -2) {
      EXPECT_TRUE(requests[0].empty()) << r.offset;
    } else {
      ASSERT_EQ(1u, requests[0].size()) << r.offset;
      EXPECT_EQ(r.request_start, requests[0].front()->get_start()) << r.offset;
      EXPECT_EQ(r.request_end, requests[0].front()->get_end()) << r.offset;
    }
  }
  c.st = 0;
  std::vector<block_list> requests;
  int64_t next = 0;
  EXPECT_EQ(-34, c.check_cache_block(100, requests, &next));
}

TEST(CacheCheck, CompleteSegmentAnswersRangeEndPlusOne) {
  cache_aggregation c;
  c.max_offset(99);
  ASSERT_EQ(0, put(c, data(0, 99)));
  std::vector<block_list> requests;
  int64_t next = 0;
  EXPECT_EQ(0, c.check_cache_block(40, requests, &next));
  EXPECT_EQ(100, next);
  EXPECT_EQ(0, c.check_cache_block(60, requests, &next));  // from the markers
  EXPECT_EQ(100, next);
  EXPECT_TRUE(requests[0].empty());
  // Released bytes are missing again: the markers are gone with them.
  EXPECT_EQ(0, c.release_from(50, 1));
  EXPECT_EQ(0, c.check_cache_block(60, requests, &next));
  EXPECT_EQ(60, next);
  ASSERT_EQ(1u, requests[0].size());
  EXPECT_EQ(-1, requests[0].front()->get_end());
}

TEST(CacheRange, MaxOffsetLaysAndMovesTheEnd) {
  cache_aggregation empty;
  empty.max_offset(99);
  EXPECT_EQ("0-99/0", cover(empty));

  cache_aggregation open;
  open.reset();
  EXPECT_EQ("0-9223372036854775807/0", cover(open));
  ASSERT_EQ(0, put(open, data(0, 9)));
  open.max_offset(49);
  EXPECT_EQ("0-9/1 10-49/0", cover(open));
  int got = 0;
  unsigned char buf[10];
  EXPECT_EQ(-34, open.get_cache_block(50, buf, 10, &got));

  // A data block at the end neither grows past its bytes nor keeps those
  // past a smaller end.
  cache_aggregation c;
  c.max_offset(19);
  ASSERT_EQ(0, put(c, data(10, 19)));
  c.max_offset(29);
  EXPECT_EQ("0-9/0 10-19/1 20-29/0", cover(c));
  c.max_offset(14);
  EXPECT_EQ("0-9/0 10-14/1", cover(c));
  EXPECT_EQ(5, c.cached_bytes());
  EXPECT_EQ(1, c.get_cache_block(10, buf, 10, &got));
  EXPECT_EQ(5, got);
}

TEST(CacheRange, ReleaseTurnsWholeDataBlocksIntoHoles) {
  cache_aggregation c;
  c.max_offset(99);
  ASSERT_EQ(0, put(c, data(0, 9)));
  ASSERT_EQ(0, put(c, data(10, 19)));
  ASSERT_EQ(0, put(c, data(30, 39)));
  EXPECT_EQ(0, c.release_from(15, 1));  // the whole block holding 15
  EXPECT_EQ("0-9/1 10-29/0 30-39/1 40-99/0", cover(c));
  EXPECT_EQ(20, c.cached_bytes());
  // The sources release a segment with 0x7FFFFFFF bytes: the walk stops at
  // the map's end.
  EXPECT_EQ(0, c.release_from(0, 0x7FFFFFFF));
  EXPECT_EQ(0, c.cached_bytes());
  EXPECT_EQ(-22, c.release_from(0, 0));
  EXPECT_EQ(-34, c.release_from(100, 1));
  // Released holes take data again.
  ASSERT_EQ(0, put(c, data(5, 34, 2)));
  EXPECT_EQ("5-34=2", owners(c, 99));
}

// What a reader has left behind goes; the block it reads in stays whole.
TEST(CacheRange, ReleaseBeforeFreesWholeBlocksBehindAnOffset) {
  cache_aggregation c;
  c.max_offset(99);
  for (int64_t start : {0, 10, 20, 40}) ASSERT_EQ(0, put(c, data(start, start + 9)));
  EXPECT_EQ(20, c.release_before(25));
  EXPECT_EQ("0-19/0 20-29/1 30-39/0 40-49/1 50-99/0", cover(c));
  EXPECT_EQ(0, c.release_before(25));  // nothing more there
  EXPECT_EQ(20, c.cached_bytes());
  // A reader that seeks back finds holes to fetch again, which take data.
  std::vector<block_list> requests;
  int64_t next = 0;
  ASSERT_EQ(0, c.check_cache_block(0, requests, &next));
  EXPECT_EQ(0, next);
  ASSERT_EQ(0, put(c, data(0, 19, 2)));
  EXPECT_EQ("0-19=2 20-29=1 40-49=1", owners(c, 99));
}

TEST(CacheRange, ContinuousSize) {
  cache_aggregation c;
  c.max_offset(99);
  ASSERT_EQ(0, put(c, data(0, 9)));
  ASSERT_EQ(0, put(c, data(10, 19)));
  int size = -1;
  EXPECT_EQ(0, c.get_continuous_size(5, &size));
  EXPECT_EQ(15, size);
  EXPECT_EQ(0, c.get_continuous_size(20, &size));
  EXPECT_EQ(0, size);
  EXPECT_EQ(-34, c.get_continuous_size(100, &size));
  EXPECT_EQ(0, size);
}

TEST(CacheRange, OpenRangeEndKeepsItsArithmetic) {
  const int64_t last = open_range_end;
  cache_aggregation c;
  c.reset();
  ASSERT_EQ(0, put(c, data(0, 9)));
  ASSERT_EQ(0, put(c, data(last - 9, last)));
  EXPECT_EQ("0-9/1 10-9223372036854775797/0 9223372036854775798-9223372036854775807/1", cover(c));
  std::vector<block_list> requests;
  int64_t next = 0;
  EXPECT_EQ(0, c.check_cache_block(last - 5, requests, &next));
  EXPECT_EQ(last, next);  // everything from there is cached: no offset after it
  EXPECT_TRUE(requests[0].empty());
  EXPECT_EQ(0, c.check_cache_block(0, requests, &next));
  EXPECT_EQ(10, next);
  ASSERT_EQ(1u, requests[0].size());
  EXPECT_EQ(last - 10, requests[0].front()->get_end());
  int size = 0;
  EXPECT_EQ(0, c.get_continuous_size(last - 3, &size));
  EXPECT_EQ(4, size);
  EXPECT_EQ(0, c.release_from(5, INT_MAX));
  EXPECT_EQ(10, c.cached_bytes());
  c.max_offset(last);
  EXPECT_EQ(0, c.release_from(last, 1));
  EXPECT_EQ(0, c.cached_bytes());

  // Data, then a hole to the open end (a clip whose size is not known yet).
  cache_aggregation open;
  open.reset();
  ASSERT_EQ(0, put(open, data(0, 9)));
  std::vector<block_list> asked;
  EXPECT_EQ(0, open.check_cache_block(0, asked, &next));
  EXPECT_EQ(10, next);
  ASSERT_EQ(1u, asked[0].size());
  EXPECT_EQ(-1, asked[0].front()->get_end());
}

TEST(CacheDump, StatusTextAndFile) {
  cache_aggregation c;
  std::ostringstream empty;
  c.dump(empty);
  EXPECT_EQ("seg -1 [0, 9223372036854775807] st 0\n-1--1/-1 \n", empty.str());

  c.id = 3;
  c.st = 1;
  c.max_offset(99);
  ASSERT_EQ(0, put(c, data(0, 9)));
  ASSERT_EQ(0, put(c, data(10, 19)));  // joins the run before it
  ASSERT_EQ(0, put(c, data(30, 39)));
  ASSERT_EQ(0, put(c, data(60, 69)));
  std::ostringstream text;
  c.dump(text);
  EXPECT_EQ("seg 3 [0, 99] st 1\n0-19/1 20-29/0 30-39/1 \n40-59/0 60-69/1 70-99/0 \n\n", text.str());

  velor_test::Temp_Folder folder;
  EXPECT_EQ(-23, c.dump_to_file());
  c.set_dump_path(folder / "seg3");
  EXPECT_EQ(folder / "seg3", c.get_dump_path());
  EXPECT_EQ(0, c.dump_to_file());
  std::ifstream in(folder / "seg3", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(20u, bytes.size());  // the prefix up to the first hole
  EXPECT_EQ(static_cast<char>(pattern(19, 1)), bytes[19]);
  c.set_dump_path(folder / "missing/seg3");
  EXPECT_EQ(-23, c.dump_to_file());
}

// Writers download a 1 MiB segment in overlapping ranges of their own sizes
// and order, readers read it through from their own offsets, a checker asks
// for the next run, all at once; every byte read must be the segment's.
TEST(CacheThreads, ReadersAndWritersAgreeOnEveryByte) {
  constexpr int64_t size = 1 << 20;
  cache_aggregation c;
  c.max_offset(size - 1);
  std::atomic<bool> failed{false};
  std::atomic<int> readers_left{3};
  std::vector<std::thread> threads;
  for (int w = 0; w < 4; ++w) {
    threads.emplace_back([&, w] {
      const int64_t chunk = 3000 + 1777 * w;
      std::vector<int64_t> starts;
      for (int64_t s = w * 611; s < size; s += chunk) starts.push_back(s);
      if (w > 0) starts.insert(starts.begin(), 0);  // every writer covers the start
      std::shuffle(starts.begin(), starts.end(), std::mt19937(w));
      for (int64_t s : starts) {
        const int64_t e = std::min(s + chunk - 1, size - 1);
        if (c.put_cache_block({data(s, e)}) != 0) failed = true;
        c.complete_range(s, e, 0);
      }
    });
  }
  for (int r = 0; r < 3; ++r) {
    threads.emplace_back([&, r] {
      std::mt19937 random(100 + r);
      std::vector<unsigned char> buf(70000);
      for (int64_t offset = r * 100003; offset < size && !failed;) {
        int got = 0;
        const int want = 1 + static_cast<int>(random() % buf.size());
        if (c.get_cache_block(offset, buf.data(), want, &got) != 1 || got < 1 || got > want) {
          failed = true;
          break;
        }
        for (int i = 0; i < got; ++i)
          if (buf[i] != pattern(offset + i, 1)) failed = true;
        offset += got;
      }
      --readers_left;
    });
  }
  threads.emplace_back([&] {
    while (readers_left > 0 && !failed) {
      std::vector<block_list> requests;
      int64_t next = 0;
      if (c.check_cache_block(0, requests, &next) != 0) failed = true;
      std::this_thread::yield();
    }
  });
  // A reader left blocked by a lost wake-up fails the test instead of hanging it.
  const bool done = velor_test::eventually([&] { return readers_left == 0; }, std::chrono::seconds(60));
  c.abort = 1;
  for (std::thread& t : threads) t.join();
  EXPECT_TRUE(done);
  EXPECT_FALSE(failed);
  EXPECT_EQ(size, c.cached_bytes());
}

TEST(CacheManager, LifeCycle) {
  cache_manager m;
  std::vector<std::string> args;
  EXPECT_EQ(0, m.init(args));
  EXPECT_STREQ("cacher", m.get_name());
  EXPECT_EQ(qel::common::Module::INITIALIZED, m.get_state());
  EXPECT_EQ(0, m.start());
  EXPECT_EQ(qel::common::Module::STARTED, m.get_state());
}

}  // namespace
}  // namespace zorvi
