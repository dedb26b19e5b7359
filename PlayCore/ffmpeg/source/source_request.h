#pragma once
// Open and close requests handed to a byte source. A source that works
// asynchronously keeps the request alive (shared pointer) and signals it when
// done; the caller waits on it when it set the wait flag.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace zorvi {

// The base of the requests. Only a request whose wait flag is set (set_wait)
// is waited for: without it, signal records nothing and every wait returns at
// once.
class source_async_context {
 public:
  virtual ~source_async_context() = default;

  // Marks the request done and wakes the waiter, when one waits.
  int signal();
  // Waits at most ms milliseconds (10 when negative) for signal; a wait that
  // runs out of time sets timed_out. Clears done afterwards.
  int wait_for(int ms);
  // Returns at once unless the wait flag is set (set_wait); then waits in
  // 10 ms slices until signalled. Clears done afterwards.
  int wait();
  // While the wait flag is set: waits in 10 ms slices until signalled, until
  // stop() is true (asked at every slice), or until limit_ms passed when it
  // is positive (which sets timed_out). Clears done afterwards.
  void wait_until(int limit_ms, const std::function<bool()>& stop);

  void set_wait(bool wait);
  bool is_waiting() const;
  bool is_done() const;
  void set_result(int result);
  int result() const;
  bool timed_out() const;

 private:
  int wait_ = 0;
  bool done_ = false;
  mutable std::mutex mutex_;
  std::condition_variable cond_;
  int result_ = 0;
  int timed_out_ = 0;
};

class source_async_open_ctx : public source_async_context {
 public:
  std::string url;
};

class source_async_close_ctx : public source_async_context {};

}  // namespace zorvi
