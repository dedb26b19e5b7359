#pragma once
// Ends a sound device's open from another thread: a player that stops does
// not wait for a sound server that does not answer. Once stopped it stays
// stopped; an open given a stopped one fails at once.
#include <atomic>
#include <functional>
#include <mutex>

namespace platform {

class open_stopper {
 public:
  void stop();
  bool stopped() const { return stopped_.load(); }
  // The waiting open's way to be woken: stop() calls `wake` while it is set.
  // Set and cleared (null) by the opener while it holds none of its own
  // locks that `wake` takes; false when stopped already.
  bool set_waker(std::function<void()> wake);

 private:
  std::atomic<bool> stopped_{false};  // read under the opener's own locks
  std::mutex mutex_;
  std::function<void()> wake_;
};

}  // namespace platform
