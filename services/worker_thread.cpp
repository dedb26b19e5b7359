#include "services/worker_thread.h"

#include <condition_variable>
#include <mutex>

struct worker_thread::state {
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable done_changed;
  bool done = false;
};

worker_thread::worker_thread(body work) : state_(std::make_shared<state>()) {
  // The thread keeps its own reference: an abandoned worker still finds its
  // flag and its end mark after the owner is gone.
  thread_ = std::thread([s = state_, work = std::move(work)] {
    work(s->stop);
    std::lock_guard<std::mutex> lock(s->mutex);
    s->done = true;
    s->done_changed.notify_all();
  });
}

worker_thread::~worker_thread() {
  if (!thread_.joinable()) return;
  if (ended()) {
    thread_.join();
  } else {
    request_stop();
    thread_.detach();
  }
}

void worker_thread::request_stop() { state_->stop = true; }

bool worker_thread::wait_for(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  return state_->done_changed.wait_for(lock, timeout, [this] { return state_->done; });
}

bool worker_thread::ended() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->done;
}

void stop_thread(thread_handle& handle, unsigned timeout_ms) {
  if (!handle) return;
  handle->wait_for(std::chrono::milliseconds(timeout_ms));
  handle.reset();  // joins an ended worker, abandons a running one
}
