/*
 * Lets one thread wait until another has finished a request. The waiter sets the wait flag before
 * handing the request over; the worker stores its result and then signals, so the woken waiter
 * reads the right value. One mutex guards all the fields. A signal that comes before the wait is
 * remembered in done_, and each wait clears it for the next use.
 */
#include "PlayCore/ffmpeg/source/source_request.h"

#include <chrono>

namespace zorvi {

int source_async_context::signal() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Without the flag the signal is dropped, and setting the flag afterwards does not bring it
  // back.
  if (wait_) {
    done_ = true;
    cond_.notify_all();
  }
  return 0;
}

int source_async_context::wait_for(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (wait_ && !done_) {
    if (ms < 0) ms = 10;
    // The predicate keeps a spurious wake-up from counting as done. timed_out_ is not reset by
    // later waits.
    if (!cond_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done_; }))
      timed_out_ = 1;
  }
  done_ = false;
  return 0;
}

int source_async_context::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (wait_ && !done_) cond_.wait_for(lock, std::chrono::milliseconds(10));
  done_ = false;
  return 0;
}

// stop runs with mutex_ held, so it must not call this object's methods. The limit is checked
// between slices: with 25 ms and no signal, the wait ends after about 30 ms.
void source_async_context::wait_until(int limit_ms, const std::function<bool()>& stop) {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto start = std::chrono::steady_clock::now();
  while (wait_ && !done_ && !stop()) {
    if (limit_ms > 0 && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(limit_ms)) {
      timed_out_ = 1;
      break;
    }
    cond_.wait_for(lock, std::chrono::milliseconds(10));
  }
  done_ = false;
}

void source_async_context::set_wait(bool wait) {
  std::lock_guard<std::mutex> lock(mutex_);
  wait_ = wait ? 1 : 0;
}

bool source_async_context::is_waiting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return wait_ != 0;
}

bool source_async_context::is_done() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return done_;
}

void source_async_context::set_result(int result) {
  std::lock_guard<std::mutex> lock(mutex_);
  result_ = result;
}

int source_async_context::result() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return result_;
}

bool source_async_context::timed_out() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return timed_out_ != 0;
}

}  // namespace zorvi
