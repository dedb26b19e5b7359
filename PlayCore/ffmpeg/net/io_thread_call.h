#pragma once
// Runs a piece of work on an I/O service's own thread and waits for it, so
// that a caller on another thread (a module's stop) never touches a socket
// while its handlers run. Runs it in place when called on that thread or when
// the service runs no more; gives up waiting after a second, when no thread
// runs the service, and runs it in place then.
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>

namespace zorvi {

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
  if (finished.wait_for(std::chrono::seconds(1)) == std::future_status::ready) return;
  if (!claimed->exchange(true)) {
    work();
    return;
  }
  finished.wait();  // it began on the service's thread meanwhile
}

}  // namespace zorvi
