/*
 * Checks how a worker_thread and its handle part ways: stop_thread on a worker that has ended, on
 * a null handle and on a worker that outlasts the limit, and a worker destroyed while it runs.
 * Abandoned workers are watched through shared atomics, since the handle is gone by then.
 */
#include "services/worker_thread.h"

#include "tests/support/eventually.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(StopThreadTest, AnEndedWorkerIsJoinedAndTheHandleClosed) {
  auto ran = std::make_shared<std::atomic<bool>>(false);
  thread_handle handle = std::make_unique<worker_thread>([ran](const std::atomic<bool>&) { *ran = true; });
  // Waits for the end first, so that stop_thread meets a worker that has nothing left to do.
  ASSERT_TRUE(handle->wait_for(std::chrono::seconds(10)));
  EXPECT_TRUE(handle->ended());
  stop_thread(handle, 1000);
  EXPECT_EQ(handle, nullptr);
  EXPECT_TRUE(*ran);

  thread_handle none;
  stop_thread(none, 1000);  // a null handle is left alone
  EXPECT_EQ(none, nullptr);
}

TEST(StopThreadTest, AWorkerPastTheTimeLimitIsAskedToStopAndAbandoned) {
  // What the worker touches it holds itself, so it outlives the handle.
  auto progress = std::make_shared<std::atomic<int>>(0);
  auto saw_stop = std::make_shared<std::atomic<bool>>(false);
  thread_handle handle = std::make_unique<worker_thread>([progress, saw_stop](const std::atomic<bool>& stop) {
    while (!stop) {
      ++*progress;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    *saw_stop = true;
  });
  // Without this wait the stop could come before the loop's first pass.
  ASSERT_TRUE(velor_test::eventually([&] { return *progress > 0; }));
  const auto start = std::chrono::steady_clock::now();
  stop_thread(handle, 50);
  // Only a lower bound: a busy machine may take longer.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  EXPECT_EQ(handle, nullptr);
  EXPECT_TRUE(velor_test::eventually([&] { return saw_stop->load(); }));
}

TEST(StopThreadTest, DroppingAHandleAbandonsARunningWorker) {
  auto saw_stop = std::make_shared<std::atomic<bool>>(false);
  {
    worker_thread worker([saw_stop](const std::atomic<bool>& stop) {
      while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      *saw_stop = true;
    });
    // The worker loops until asked to stop, so it is still running when the scope ends.
    EXPECT_FALSE(worker.wait_for(std::chrono::milliseconds(1)));
  }
  EXPECT_TRUE(velor_test::eventually([&] { return saw_stop->load(); }));
}

}  // namespace
