/*
 * Checks how the map hands out ids, which entry counts as current, and how it behaves when it is
 * walked or cleared while in use. A small fake context stands in for a play, so only the map's own
 * bookkeeping is tested. Ids start at 1 and go on counting after clear, and current gives the
 * oldest context still in the map.
 */
#include "PlayCore/ffmpeg/core/play_context_map.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

struct fake_context {
  uint64_t id = 0;
  std::vector<uint64_t>* ticks = nullptr;
};

using context_map = zorvi::play_context_map<fake_context>;

}  // namespace

TEST(PlayContextMap, IdsCountUpAndSurviveClearing) {
  context_map map;
  context_map::pointer a, b, c;
  EXPECT_EQ(map.current(), nullptr);
  ASSERT_EQ(map.create(a), 0);
  ASSERT_EQ(map.create(b), 0);
  EXPECT_EQ(a->id, 1u);
  EXPECT_EQ(b->id, 2u);
  EXPECT_EQ(map.current(), a);
  map.clear();
  EXPECT_EQ(map.current(), nullptr);
  ASSERT_EQ(map.create(c), 0);
  EXPECT_EQ(c->id, 3u);
}

TEST(PlayContextMap, FindRemoveAndFailedCreation) {
  context_map map;
  context_map::pointer a, b, found;
  map.create(a);
  map.create(b);
  EXPECT_EQ(map.find(found, 2, false), 0);
  EXPECT_EQ(found, b);
  EXPECT_EQ(map.find(found, 9, false), -1);
  EXPECT_EQ(map.find(found, 9, true), 0);  // a new one instead
  EXPECT_EQ(found->id, 3u);

  EXPECT_EQ(map.remove(nullptr), -1);
  EXPECT_EQ(map.remove(found), 0);  // the newest gives its id back
  EXPECT_EQ(map.last_id(), 2u);
  // Id 1 is not the newest, so the counter stays at 2. Lowering it here would hand out id 2 again
  // while b still holds it.
  EXPECT_EQ(map.remove(a), 0);
  EXPECT_EQ(map.last_id(), 2u);
  EXPECT_EQ(map.current(), b);

  context_map failing([] { return context_map::pointer(); });
  context_map::pointer none;
  // A factory that yields a null pointer makes create fail, and no id may be used up by the
  // attempt.
  EXPECT_EQ(failing.create(none), -1);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(failing.last_id(), 0u);
}

TEST(PlayContextMap, TimerWalkIsInIdOrderAndMayReenter) {
  context_map map;
  std::vector<uint64_t> ticks;
  for (int i = 0; i < 3; ++i) {
    context_map::pointer p;
    map.create(p);
    p->ticks = &ticks;
  }
  map.for_each([&](fake_context& c) {
    c.ticks->push_back(c.id);
    EXPECT_NE(map.current(), nullptr);  // the same thread may use the map inside
  });
  EXPECT_EQ(ticks, (std::vector<uint64_t>{1, 2, 3}));
}

TEST(PlayContextMap, CurrentIsSafeAgainstConcurrentClearing) {
  context_map map;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done) {
      auto p = map.current();
      // The reader keeps its own pointer, so the context must stay readable even when the other
      // thread clears the map right after current returns.
      if (p) {
        EXPECT_GT(p->id, 0u);
      }
    }
  });
  for (int i = 0; i < 2000; ++i) {
    context_map::pointer p;
    map.create(p);
    if (i % 3 == 0) map.clear();
  }
  done = true;
  reader.join();
}
