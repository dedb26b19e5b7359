/*
 * Keeps a flag under a mutex, with a condition variable to wake the waiters. Because the flag
 * stays up until a wait or a reset clears it, a set that comes before the wait is not lost.
 */
#include "platform/sync/event.h"

namespace platform {

void event::set() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = true;
  }
  // An auto-reset event lets one waiter through, so waking more would be useless.
  if (manual_reset_) cond_.notify_all();
  else cond_.notify_one();
}

void event::reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  set_ = false;
}

void event::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  cond_.wait(lock, [this] { return set_; });
  if (!manual_reset_) set_ = false;
}

bool event::wait_for(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate is tested again at the time-out, so a set at the last moment still counts.
  if (!cond_.wait_for(lock, timeout, [this] { return set_; })) return false;
  if (!manual_reset_) set_ = false;
  return true;
}

bool event::is_set() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return set_;
}

bool wait_ms(event& e, unsigned ms) {
  if (ms == infinite_wait) {
    e.wait();
    return true;
  }
  return e.wait_for(std::chrono::milliseconds(ms));
}

}  // namespace platform
