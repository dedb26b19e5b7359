/*
 * Takes a pool of io services and worker threads through init, start, stop and fini, checking the
 * state after the steps that matter. Handlers run on the workers and report through atomics or
 * under a mutex, while the test thread polls with eventually because workers begin in their own
 * time. Worker ids come out of the dump text, which lets the tests ask the kernel whether a thread
 * is really gone.
 */
#include "commons/iosm.h"
#include "commons/system_helpers.h"
#include "tests/support/eventually.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

using zvcommon::iosm;
using State = qel::common::Module;

namespace {

// Upper limit for a handler that waits for its partner; a good run wakes long before it.
const auto generous = std::chrono::seconds(20);

using velor_test::eventually;

// Detail 0 gives the summary line alone; detail 1 puts one line per worker in front of it.
std::string dump_text(iosm& pool, int detail) {
  std::ostringstream os;
  pool.dump(os, detail);
  return os.str();
}

// Kernel ids of the workers, read from the per-thread lines of the dump.
std::vector<long> worker_ids(iosm& pool) {
  std::vector<long> ids;
  std::istringstream lines(dump_text(pool, 1));
  std::string line;
  // Worker lines are the ones that begin with a tab. std::stol stops at the blank behind the
  // number, so the rest of the line does no harm.
  while (std::getline(lines, line))
    if (!line.empty() && line[0] == '\t') ids.push_back(std::stol(line.substr(1)));
  return ids;
}

// Only the return value counts: 1 means the kernel still knows the thread. The times themselves
// are not used.
bool thread_exists(long id) {
  uint64_t times[4];
  return qel::utils::get_thread_times(id, times) == 1;
}

TEST(Iosm, EnginePoolRunsTimersAndPostedWorkAndStopJoinsEveryThread) {
  iosm pool(iosm::flag_log);
  ASSERT_EQ(pool.init(1, 1, 1, "mpm_main"), 0);
  EXPECT_EQ(pool.get_state(), State::INITIALIZED);
  ASSERT_EQ(pool.start(), 0);
  EXPECT_EQ(pool.get_state(), State::STARTED);
  EXPECT_EQ(pool.service_count_now(), 1u);
  EXPECT_EQ(pool.thread_count_now(), 1u);

  std::atomic<int> fired{0};
  std::atomic<long> timer_thread{0};
  // The timer must go before its service does.
  auto timer = std::make_unique<boost::asio::steady_timer>(*pool.get_io_service(0));
  timer->expires_after(std::chrono::milliseconds(20));
  timer->async_wait([&](const boost::system::error_code& ec) {
    // A cancelled timer also calls its handler, with an error set, and must not count as fired.
    if (!ec) {
      timer_thread = qel::utils::current_thread_id();
      ++fired;
    }
  });
  std::atomic<int> posted{0};
  for (int i = 0; i < 100; ++i) boost::asio::post(*pool.get_io_service(), [&] { ++posted; });
  EXPECT_TRUE(eventually([&] { return fired == 1 && posted == 100; }));
  EXPECT_NE(timer_thread.load(), qel::utils::current_thread_id());

  std::vector<long> ids;
  // Waits until the worker's line shows a positive id, since only then can it be compared with the
  // id the timer handler saw.
  ASSERT_TRUE(eventually([&] {
    ids = worker_ids(pool);
    return ids.size() == 1 && ids[0] > 0;
  }));
  EXPECT_EQ(ids[0], timer_thread.load());
  const std::string summary = dump_text(pool, 0);
  // The name is padded on the left to twelve characters, so the eight of mpm_main follow four
  // blanks; both counts are padded to three.
  EXPECT_TRUE(std::regex_match(
      summary, std::regex(" name=    mpm_main, thread-count=  1, ios-count=  1 total-time= {0,15}[0-9]+ microseconds\n")))
      << summary;
  const std::string detailed = dump_text(pool, 1);
  EXPECT_TRUE(std::regex_match(
      detailed,
      std::regex("\t[0-9]+ total-time= *[0-9]+, user-time= *[0-9]+,  kernel-time= *[0-9]+ \\[microseconds\\]\n"
                 " name=.*\n")))
      << detailed;

  EXPECT_EQ(pool.stop(iosm::stop_join), 0);
  EXPECT_EQ(pool.get_state(), State::STOPPED);
  // stop_join returns after the worker has ended, so this check needs no polling.
  EXPECT_FALSE(thread_exists(ids[0]));
  timer.reset();
  EXPECT_EQ(pool.stop(iosm::stop_join), 0);  // again: nothing
  EXPECT_EQ(pool.fini(), 0);
  EXPECT_EQ(pool.get_state(), State::FINISHED);
  EXPECT_EQ(pool.get_io_service(), nullptr);
  // A finished pool can be set up again.
  EXPECT_EQ(pool.init(2, 0, 1, "again"), 0);
  EXPECT_EQ(pool.start(), 0);
  EXPECT_EQ(pool.thread_count_now(), 2u);
  EXPECT_EQ(pool.stop(iosm::stop_join_1000ms), 0);
}

TEST(Iosm, ServicesAreHandedOutRoundRobin) {
  iosm pool;
  ASSERT_EQ(pool.init(3, 0, 3, "rr"), 0);
  ASSERT_EQ(pool.service_count_now(), 3u);
  // Four calls over three services give 0, 1, 2, 0. The indexed calls below do not move the turn,
  // so the pointer form then hands out service 1.
  iosm::io_service* order[4];
  for (auto& service : order) service = pool.get_io_service();
  EXPECT_EQ(order[0], pool.get_io_service(0));
  EXPECT_EQ(order[1], pool.get_io_service(1));
  EXPECT_EQ(order[2], pool.get_io_service(2));
  EXPECT_EQ(order[3], order[0]);
  iosm::io_service* out = nullptr;
  EXPECT_EQ(pool.get_io_service(&out), 0);
  EXPECT_EQ(out, order[1]);
  EXPECT_EQ(pool.get_io_service(3), nullptr);
  EXPECT_EQ(pool.get_io_service(-1), nullptr);
}

TEST(Iosm, ServiceCountIsBoundedByThreads) {
  struct Case {
    int threads, services;
    size_t built;
  };
  // The number built is the smaller of services and threads, with zero threads counting as one:
  // {4, 2} gives 2, {1, 3} gives 1 and {0, 1} gives 1. Asking for no services gives none, whatever
  // the threads.
  const Case cases[] = {{4, 2, 2}, {1, 3, 1}, {0, 1, 1}, {0, 0, 0}, {2, 0, 0}, {3, 3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.threads) + " threads, " + std::to_string(c.services) + " services");
    iosm pool;
    ASSERT_EQ(pool.init(c.threads, 0, c.services, "bound"), 0);
    EXPECT_EQ(pool.service_count_now(), c.built);
    EXPECT_EQ(pool.init(c.threads, 0, c.services, "bound"), -1);  // only from FINISHED
  }
}

// Four threads over two services: each service gets two of them, so two
// handlers of one service can run at the same time.
TEST(Iosm, ThreadsAreBoundToServicesInTurn) {
  iosm pool;
  ASSERT_EQ(pool.init(4, 0, 2, "bind"), 0);
  ASSERT_EQ(pool.start(), 0);
  ASSERT_EQ(pool.thread_count_now(), 4u);
  std::mutex mutex;
  std::condition_variable changed;
  int running[2] = {0, 0};
  bool overlapped[2] = {false, false};
  for (int s = 0; s < 2; ++s) {
    for (int h = 0; h < 2; ++h) {
      // s is copied because the loop has moved on by the time the handler runs; the other locals
      // are shared by reference and must outlive the workers.
      boost::asio::post(*pool.get_io_service(s), [&, s] {
        std::unique_lock<std::mutex> guard(mutex);
        ++running[s];
        changed.notify_all();
        // wait_for gives up the mutex while it waits, which lets the service's other handler come
        // in, raise running[s] to 2 and wake this one.
        overlapped[s] = changed.wait_for(guard, generous, [&] { return running[s] >= 2; });
      });
    }
  }
  EXPECT_TRUE(eventually([&] {
    std::lock_guard<std::mutex> guard(mutex);
    return running[0] == 2 && running[1] == 2;
  }));
  // Joining the workers first makes it sound to read the flags below without the mutex.
  pool.stop(iosm::stop_join);
  EXPECT_TRUE(overlapped[0]);
  EXPECT_TRUE(overlapped[1]);
}

TEST(Iosm, StopLeavingServicesRunningFinishesQueuedWork) {
  iosm pool;
  ASSERT_EQ(pool.init(2, 0, 1, "drain"), 0);
  ASSERT_EQ(pool.start(), 0);
  // Workers look at the state once, when they begin: let them begin first.
  ASSERT_TRUE(eventually([&] {
    std::vector<long> ids = worker_ids(pool);
    return ids.size() == 2 && ids[0] > 0 && ids[1] > 0;
  }));
  std::atomic<int> done{0};
  std::atomic<bool> gate{false};
  // Keeps one of the two workers spinning, so that stop() can meet a handler that is still busy.
  boost::asio::post(*pool.get_io_service(), [&] {
    while (!gate) std::this_thread::yield();
  });
  for (int i = 0; i < 200; ++i) boost::asio::post(*pool.get_io_service(), [&] { ++done; });
  // The gate is opened from another thread because this one may already be inside stop(), waiting
  // for the spinning handler.
  std::thread opener([&] {
    std::this_thread::yield();
    gate = true;
  });
  EXPECT_EQ(pool.stop(iosm::stop_leave_running), 0);
  opener.join();
  // stop_leave_running has to return only after the queue is empty, so the full count is expected
  // at once.
  EXPECT_EQ(done, 200);
  EXPECT_EQ(pool.get_state(), State::STOPPED);
}

TEST(Iosm, AThrowingHandlerEndsOnlyItsThread) {
  iosm pool;
  ASSERT_EQ(pool.init(2, 0, 1, "throw"), 0);
  ASSERT_EQ(pool.start(), 0);
  boost::asio::post(*pool.get_io_service(), [] { throw std::runtime_error("handler failed"); });
  std::atomic<int> after{0};
  // Both workers serve the single service, so these ten handlers still run after one worker has
  // met the exception.
  for (int i = 0; i < 10; ++i) boost::asio::post(*pool.get_io_service(), [&] { ++after; });
  EXPECT_TRUE(eventually([&] { return after == 10; }));
  // The failed worker stays in the dump, marked as an error, and stop() below must still succeed
  // with it.
  EXPECT_TRUE(eventually([&] { return dump_text(pool, 1).find(" ERROR") != std::string::npos; }));
  EXPECT_EQ(pool.stop(iosm::stop_join), 0);
}

// start() and fini() return 0 even when they do nothing, so the state and the service count are
// what show whether a call took effect.
TEST(Iosm, LifeCycleGuards) {
  iosm empty;
  ASSERT_EQ(empty.init(0, 0, 0, "empty"), 0);
  EXPECT_EQ(empty.get_io_service(), nullptr);
  EXPECT_EQ(empty.run(), 0);
  EXPECT_EQ(empty.start(), 0);  // "error config": stays STARTING
  EXPECT_EQ(empty.get_state(), State::STARTING);

  iosm pool;
  EXPECT_EQ(pool.start(), 0);  // not initialised: nothing
  EXPECT_EQ(pool.get_state(), State::FINISHED);
  ASSERT_EQ(pool.init(1, 0, 1, "guards"), 0);
  ASSERT_EQ(pool.start(), 0);
  EXPECT_EQ(pool.fini(), 0);  // before stop: nothing
  EXPECT_EQ(pool.get_state(), State::STARTED);
  EXPECT_EQ(pool.service_count_now(), 1u);
  EXPECT_EQ(pool.stop(0), 0);
  EXPECT_EQ(pool.get_state(), State::STOPPED);
  EXPECT_EQ(pool.fini(), 0);
}

TEST(Iosm, RunServesTheFirstServiceOnTheCaller) {
  iosm pool;
  ASSERT_EQ(pool.init(0, 0, 1, "caller"), 0);
  ASSERT_EQ(pool.start(), 0);
  EXPECT_EQ(pool.thread_count_now(), 0u);
  iosm::io_service* service = pool.get_io_service(0);
  // A plain long is enough here: the pool has no workers, and the handler runs inside run() on
  // this same thread.
  long ran_on = 0;
  boost::asio::post(*service, [&] {
    ran_on = qel::utils::current_thread_id();
    // Stopping the service from its own handler brings run() back to the test.
    service->stop();
  });
  EXPECT_EQ(pool.run(), 0);
  EXPECT_EQ(ran_on, qel::utils::current_thread_id());
  pool.stop(iosm::stop_join);
}

TEST(Iosm, DestroyingARunningPoolStopsItsWorkers) {
  // Declared outside the block so that the ids outlive the pool, whose destructor is the only
  // thing that stops these workers.
  std::vector<long> ids;
  {
    iosm pool;
    ASSERT_EQ(pool.init(2, 0, 2, "scoped"), 0);
    ASSERT_EQ(pool.start(), 0);
    ASSERT_TRUE(eventually([&] {
      ids = worker_ids(pool);
      return ids.size() == 2 && ids[0] > 0 && ids[1] > 0;
    }));
  }
  for (long id : ids) EXPECT_TRUE(eventually([&] { return !thread_exists(id); }));
}

}  // namespace
