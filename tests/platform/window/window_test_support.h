#pragma once
// Helpers for the window-layer tests: a procedure that records what it gets,
// and a thread that owns windows and pumps its queue.
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "tests/support/eventually.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace window_test {

using namespace std::chrono_literals;

using velor_test::eventually;

// Messages a procedure received, with the thread it ran on.
class recorder {
 public:
  struct entry {
    platform::message msg;
    std::thread::id thread;
  };

  void add(const platform::message& m) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      entries_.push_back({m, std::this_thread::get_id()});
    }
    changed_.notify_all();
  }

  // Waits (generous deadline) until a message with this id has arrived.
  bool wait_for(uint32_t id, std::chrono::milliseconds deadline = 10s) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, deadline, [&] { return count_locked(id) > 0; });
  }
  bool wait_until(const std::function<bool(const std::vector<entry>&)>& pred,
                  std::chrono::milliseconds deadline = 10s) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, deadline, [&] { return pred(entries_); });
  }
  size_t count(uint32_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_locked(id);
  }
  std::vector<entry> entries() {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
  }

 private:
  size_t count_locked(uint32_t id) const {
    size_t n = 0;
    for (const auto& e : entries_) n += e.msg.id == id;
    return n;
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<entry> entries_;
};

// A procedure that records every message and answers like the default one,
// except that `answer` may override the result for a message id.
inline platform::window_procedure recording_procedure(
    recorder& r, std::function<bool(const platform::message&, intptr_t&)> answer = nullptr) {
  return [&r, answer](platform::window_id w, uint32_t id, uintptr_t wp, intptr_t lp) -> intptr_t {
    platform::message m{w, id, wp, lp};
    r.add(m);
    intptr_t result = 0;
    if (answer && answer(m, result)) return result;
    return platform::default_window_proc(w, id, wp, lp);
  };
}

// A thread that creates one window and runs the message loop until quit or
// error; the loop's result is kept.
class window_thread {
 public:
  explicit window_thread(platform::window_options options) {
    std::promise<platform::window_id> created;
    auto ready = created.get_future();
    thread_ = std::thread([this, options, &created] {
      id_ = std::this_thread::get_id();
      created.set_value(platform::create_window(options));
      platform::message m;
      int r;
      while ((r = platform::get_message(m)) > 0) platform::dispatch_message(m);
      loop_result_ = r;
      quit_code_ = static_cast<int>(static_cast<intptr_t>(m.wparam));
    });
    window_ = ready.get();
  }
  ~window_thread() { join(); }

  platform::window_id window() const { return window_; }
  std::thread::id thread_id() const { return id_; }
  void quit(int code = 0) { platform::post_thread_message(id_, platform::wm::quit, code, 0); }
  void join() {
    if (thread_.joinable()) thread_.join();
  }
  int loop_result() const { return loop_result_; }
  int quit_code() const { return quit_code_; }

 private:
  std::thread thread_;
  std::thread::id id_;
  platform::window_id window_ = 0;
  int loop_result_ = 1;
  int quit_code_ = 0;
};

}  // namespace window_test
