#include "platform/sound/open_stopper.h"

namespace platform {

void open_stopper::stop() {
  stopped_ = true;
  // Under the mutex: the opener cannot clear the waker, and free what it
  // wakes, while it runs.
  std::lock_guard<std::mutex> guard(mutex_);
  if (wake_) wake_();
}

bool open_stopper::set_waker(std::function<void()> wake) {
  std::lock_guard<std::mutex> guard(mutex_);
  wake_ = std::move(wake);
  return !stopped_;
}

}  // namespace platform
