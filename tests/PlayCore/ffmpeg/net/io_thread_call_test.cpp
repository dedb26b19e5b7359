// Work for an I/O service's thread runs on that thread, after what runs
// there now, within a bound on the caller's wait; only a service that
// stopped has it run in place (its handlers run no more).
#include "PlayCore/ffmpeg/net/io_thread_call.h"

#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(IoThreadCall, RunsOnTheServicesThreadAfterTheHandlerThatRunsThere) {
  boost::asio::io_context io;
  auto work = boost::asio::make_work_guard(io);
  std::thread service([&] { io.run(); });
  std::atomic<bool> started{false}, finished{false};
  // Longer than a caller ever waited before it ran the work itself.
  boost::asio::post(io, [&] {
    started = true;
    std::this_thread::sleep_for(1300ms);
    finished = true;
  });
  while (!started) std::this_thread::sleep_for(1ms);
  std::thread::id ran_on;
  bool after_the_handler = false;
  EXPECT_TRUE(zorvi::call_on_io_thread(io, [&] {
    ran_on = std::this_thread::get_id();
    after_the_handler = finished;
  }));
  EXPECT_EQ(ran_on, service.get_id());
  EXPECT_TRUE(after_the_handler);

  // Posted work that must not be waited for runs there too.
  std::atomic<bool> posted{false};
  zorvi::post_to_io_thread(io, [&] { posted = std::this_thread::get_id() == service.get_id(); });
  zorvi::call_on_io_thread(io, [] {});
  EXPECT_TRUE(posted);

  work.reset();
  io.stop();
  service.join();
}

// A handler that does not return holds the service's thread: the caller
// goes on after its limit without the work, which never runs later.
TEST(IoThreadCall, AThreadStuckInAHandlerIsWaitedForWithinTheLimitOnly) {
  boost::asio::io_context io;
  auto work = boost::asio::make_work_guard(io);
  std::atomic<bool> started{false}, release{false};
  boost::asio::post(io, [&] {
    started = true;
    while (!release) std::this_thread::sleep_for(1ms);
  });
  std::thread service([&] { io.run(); });
  while (!started) std::this_thread::sleep_for(1ms);
  std::atomic<int> ran{0};
  const auto began = std::chrono::steady_clock::now();
  EXPECT_FALSE(zorvi::call_on_io_thread(io, [&] { ++ran; }, 200ms));
  EXPECT_GE(std::chrono::steady_clock::now() - began, 200ms);
  release = true;
  // Once the thread is free again, calls run as before; the dropped one never does.
  EXPECT_TRUE(zorvi::call_on_io_thread(io, [&] { ran += 10; }));
  EXPECT_EQ(ran, 10);
  work.reset();
  io.stop();
  service.join();
}

TEST(IoThreadCall, AServiceThatStopsHasTheWorkRunInPlace) {
  boost::asio::io_context io;
  auto work = boost::asio::make_work_guard(io);
  std::atomic<bool> started{false};
  // The handler that runs when the call comes stops the service: the queued
  // work is never taken there.
  boost::asio::post(io, [&] {
    started = true;
    std::this_thread::sleep_for(100ms);
    io.stop();
  });
  std::thread service([&] { io.run(); });
  while (!started) std::this_thread::sleep_for(1ms);
  std::thread::id ran_on;
  zorvi::call_on_io_thread(io, [&] { ran_on = std::this_thread::get_id(); });
  EXPECT_EQ(ran_on, std::this_thread::get_id());
  service.join();
  bool in_place = false;
  zorvi::post_to_io_thread(io, [&] { in_place = true; });
  EXPECT_TRUE(in_place);
}

}  // namespace
