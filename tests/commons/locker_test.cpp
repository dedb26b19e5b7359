#include "commons/locker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace {

using qel::utils::Lock_Guard;
using qel::utils::Locker;

// True when another thread can take the lock (within a generous deadline).
bool free_for_other_threads(Locker& locker) {
  auto taken = std::async(std::launch::async, [&] { Lock_Guard guard(&locker); });
  return taken.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}

TEST(LockerTest, GuardsNestOnOneThreadAndReleaseFully) {
  Locker locker;
  {
    Lock_Guard outer(&locker);
    Lock_Guard inner(&locker);  // same thread: does not block
  }
  EXPECT_TRUE(free_for_other_threads(locker));
}

TEST(LockerTest, EarlyUnlockThenDestructionReleasesOnce) {
  Locker locker;
  Lock_Guard outer(&locker);
  {
    Lock_Guard inner(&locker);
    inner.unlock();
    inner.unlock();  // second call does nothing
  }
  outer.unlock();
  EXPECT_TRUE(free_for_other_threads(locker));
}

}  // namespace
