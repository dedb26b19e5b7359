#pragma once
// A worker thread that its owner ends with a bounded wait (stands for a thread
// handle with WaitForSingleObject and TerminateThread). A Linux thread cannot
// be killed: a worker still running after the wait is asked to stop through
// its flag and abandoned. It must therefore hold what it touches by shared
// pointer, and it ends by itself once it sees the flag.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

class worker_thread {
 public:
  // `work` runs on the new thread; it should return soon after `stop` is set.
  using body = std::function<void(const std::atomic<bool>& stop)>;
  explicit worker_thread(body work);
  // A worker that has not ended is asked to stop and abandoned.
  ~worker_thread();
  worker_thread(const worker_thread&) = delete;
  worker_thread& operator=(const worker_thread&) = delete;

  void request_stop();
  // Waits at most `timeout` for the body to return; true when it has.
  bool wait_for(std::chrono::milliseconds timeout);
  bool ended() const;

 private:
  struct state;
  std::shared_ptr<state> state_;
  std::thread thread_;
};

using thread_handle = std::unique_ptr<worker_thread>;

// Waits at most `timeout_ms` for the worker to end; one still running then is
// asked to stop and abandoned, never killed. The handle is closed (null) in
// every case; a null handle is left alone.
void stop_thread(thread_handle& handle, unsigned timeout_ms);
