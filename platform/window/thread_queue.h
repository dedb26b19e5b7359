#pragma once
// Internal: the message queue of one thread and the slots of cross-thread
// sends. Lock rule: a thread never holds a queue's mutex while it takes
// another lock.
#include "platform/window/message.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::window_detail {

class thread_queue;

// Where a cross-thread send waits for its answer. Guarded by the sender's
// queue mutex, which the answer also signals.
struct send_slot {
  std::shared_ptr<thread_queue> sender;
  bool done = false;
  bool handled = false;
  intptr_t result = 0;
};

struct sent_call {
  message msg;
  std::shared_ptr<send_slot> slot;
};

struct queue_timer {
  window_id window;
  uintptr_t id;
  std::chrono::milliseconds interval;
  std::chrono::steady_clock::time_point due;
};

class thread_queue {
 public:
  explicit thread_queue(std::thread::id owner) : owner_(owner) {}
  std::thread::id owner() const { return owner_; }

  // Each returns false when the queue is closed.
  bool post(const message& m);
  bool call(sent_call c);
  bool window_destroyed_outside(window_id window);
  void connection_lost();
  void post_quit(int code);

  void set_timer(window_id window, uintptr_t id, std::chrono::milliseconds interval);
  bool kill_timer(window_id window, uintptr_t id);
  void kill_timers_of(window_id window);

  // The owner's wait; see get_message.
  int next(message& out);
  // The sender's wait for its slot; false on time-out (deadline may be max()).
  bool wait_answer(send_slot& slot, std::chrono::steady_clock::time_point deadline);

  // Ends the queue (thread exit): pending sends are answered unhandled.
  void close();

 private:
  // Runs the oldest sent message with the lock released; false when none.
  bool run_one_sent(std::unique_lock<std::mutex>& lock);

  const std::thread::id owner_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool closed_ = false;
  std::deque<message> posted_;
  std::deque<sent_call> sent_;
  std::deque<window_id> destroyed_outside_;
  bool connection_lost_ = false;
  bool quit_pending_ = false;
  int quit_code_ = 0;
  std::vector<queue_timer> timers_;

  friend void answer(send_slot& slot, bool handled, intptr_t result);
};

// Completes a send and wakes its sender.
void answer(send_slot& slot, bool handled, intptr_t result);

// The calling thread's queue, created on first use.
std::shared_ptr<thread_queue> current_queue();
// An open queue of a thread, or null.
std::shared_ptr<thread_queue> find_queue(std::thread::id thread);

}  // namespace platform::window_detail
