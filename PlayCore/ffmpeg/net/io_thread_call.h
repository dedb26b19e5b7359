#pragma once
// Work that belongs to an I/O service's own thread, asked for from another
// thread: a module's stop, the demuxer's close and cache checks of an online
// source. The work runs on that thread only, so it never meets a handler of
// the same object half-way; only a service that has stopped (whose handlers
// run no more) has it run in place. The caller's wait has a bound.
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>

namespace zorvi {

// How long a caller waits for the service's thread to take its work: far
// longer than any handler runs. A thread that takes longer is stuck in a
// handler, and the caller must not be stuck with it.
constexpr std::chrono::milliseconds io_call_limit{3000};

// Runs the work on the service's thread and waits until it has run: true.
// In place when called on that thread, or once the service has stopped
// before its thread took the work. False when the thread has not taken the
// work within `limit`: the work is dropped (it never runs) and the caller
// goes on without it. Work that has begun is waited for to its end.
inline bool call_on_io_thread(boost::asio::io_context& io, const std::function<void()>& work,
                              std::chrono::milliseconds limit = io_call_limit) {
  if (io.get_executor().running_in_this_thread() || io.stopped()) {
    work();
    return true;
  }
  auto done = std::make_shared<std::promise<void>>();
  auto claimed = std::make_shared<std::atomic<bool>>(false);
  boost::asio::post(io, [work, done, claimed] {
    if (claimed->exchange(true)) return;
    try {
      work();
    } catch (...) {
      done->set_value();
      throw;
    }
    done->set_value();
  });
  std::future<void> finished = done->get_future();
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (finished.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
    // A stopped service runs nothing more: the work is the caller's then.
    if (io.stopped() && !claimed->exchange(true)) {
      work();
      return true;
    }
    if (std::chrono::steady_clock::now() >= give_up && !claimed->exchange(true)) return false;
  }
  return true;
}

// For a caller that must not wait: the work runs on the service's thread
// after what runs there now, or at once when the service has stopped.
inline void post_to_io_thread(boost::asio::io_context& io, std::function<void()> work) {
  if (io.stopped()) {
    work();
    return;
  }
  boost::asio::post(io, std::move(work));
}

}  // namespace zorvi
