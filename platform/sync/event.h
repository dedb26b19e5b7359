#pragma once
// A waitable event, auto- or manual-reset (stands for a Windows event object).
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

class event {
 public:
  explicit event(bool manual_reset = false, bool initially_set = false)
      : manual_reset_(manual_reset), set_(initially_set) {}
  event(const event&) = delete;
  event& operator=(const event&) = delete;

  void set();
  void reset();
  // Waits until set; an auto-reset event is cleared by the wait that sees it.
  void wait();
  // Returns true when the event was set within the time-out.
  bool wait_for(std::chrono::milliseconds timeout);
  bool is_set() const;

 private:
  const bool manual_reset_;
  bool set_;
  mutable std::mutex mutex_;
  std::condition_variable cond_;
};

// Milliseconds meaning "wait for ever" in wait_ms.
constexpr unsigned infinite_wait = 0xFFFFFFFFu;

// Wait with a Windows-style millisecond argument: true when signalled.
bool wait_ms(event& e, unsigned ms);

}  // namespace platform
