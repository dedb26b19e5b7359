#pragma once
// Work that belongs to an I/O service's own thread, asked for from another
// thread: a module's stop, the demuxer's close and cache checks of an online
// source. The work runs on that thread only, so it never meets a handler of
// the same object half-way; only a service that has stopped (whose handlers
// run no more) has it run in place.
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>

namespace zorvi {

// Runs the work on the service's thread and waits until it has run. In place
// when called on that thread, or once the service has stopped before its
// thread took the work.
inline void call_on_io_thread(boost::asio::io_context& io, const std::function<void()>& work) {
  if (io.get_executor().running_in_this_thread() || io.stopped()) {
    work();
    return;
  }
  auto done = std::make_shared<std::promise<void>>();
  auto claimed = std::make_shared<std::atomic<bool>>(false);
  boost::asio::post(io, [work, done, claimed] {
    if (claimed->exchange(true)) return;
    work();
    done->set_value();
  });
  std::future<void> finished = done->get_future();
  while (finished.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
    // A stopped service runs nothing more: the work is the caller's then.
    if (io.stopped() && !claimed->exchange(true)) {
      work();
      return;
    }
  }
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
