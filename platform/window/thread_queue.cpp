/*
 * Implements the queue of each thread and the cross-thread sends that pass through it. Other
 * threads add messages, sent calls and window events under the queue's mutex and signal its
 * condition variable; the owner takes them out in next. A sender waits on its own queue in
 * wait_answer until answer marks its slot done, and meanwhile runs calls sent to it. A global map
 * finds a queue by thread id until that thread ends. Window procedures run with the queue's mutex
 * released.
 */
#include "platform/window/thread_queue.h"

#include "platform/window/window_table.h"

#include <algorithm>
#include <unordered_map>

namespace platform::window_detail {

namespace {

struct queue_map {
  std::mutex mutex;
  std::unordered_map<std::thread::id, std::shared_ptr<thread_queue>> queues;
};

queue_map& queues() {
  static auto* map = new queue_map;  // never destroyed: threads may end after exit begins
  return *map;
}

// Closes the thread's queue when the thread ends.
struct queue_holder {
  std::shared_ptr<thread_queue> queue;
  // The order matters: the queue leaves the map first, so that no new lookup finds it; close then
  // turns away threads that still hold a pointer and answers waiting senders; the thread's windows
  // are ended last.
  ~queue_holder() {
    if (!queue) return;
    {
      std::lock_guard<std::mutex> lock(queues().mutex);
      queues().queues.erase(queue->owner());
    }
    queue->close();
    end_windows_of_thread(queue->owner());
  }
};

void run_sent(const sent_call& c) {
  intptr_t result = 0;
  bool handled = run_procedure(c.msg, result);
  // Answers even when no procedure ran, since the sender would otherwise wait until its deadline,
  // or for ever without one.
  answer(*c.slot, handled, handled ? result : 0);
}

}  // namespace

std::shared_ptr<thread_queue> current_queue() {
  thread_local queue_holder holder;
  if (!holder.queue) {
    auto q = std::make_shared<thread_queue>(std::this_thread::get_id());
    std::lock_guard<std::mutex> lock(queues().mutex);
    queues().queues[q->owner()] = q;
    holder.queue = q;
  }
  return holder.queue;
}

std::shared_ptr<thread_queue> find_queue(std::thread::id thread) {
  std::lock_guard<std::mutex> lock(queues().mutex);
  auto it = queues().queues.find(thread);
  return it == queues().queues.end() ? nullptr : it->second;
}

void answer(send_slot& slot, bool handled, intptr_t result) {
  thread_queue& sender = *slot.sender;
  {
    // Without the sender's lock the change could fall between its test of done and its wait, and
    // the wake-up would be lost.
    std::lock_guard<std::mutex> lock(sender.mutex_);
    slot.done = true;
    slot.handled = handled;
    slot.result = result;
  }
  sender.wake_.notify_all();
}

bool thread_queue::post(const message& m) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return false;
    posted_.push_back(m);
  }
  wake_.notify_all();
  return true;
}

bool thread_queue::call(sent_call c) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return false;
    sent_.push_back(std::move(c));
  }
  wake_.notify_all();
  return true;
}

bool thread_queue::window_destroyed_outside(window_id window) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return false;
    destroyed_outside_.push_back(window);
  }
  wake_.notify_all();
  return true;
}

void thread_queue::connection_lost() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    connection_lost_ = true;
  }
  wake_.notify_all();
}

// Signals nobody: post_quit_message calls this on the owner's own thread, which is then not
// blocked in next.
void thread_queue::post_quit(int code) {
  std::lock_guard<std::mutex> lock(mutex_);
  quit_pending_ = true;
  quit_code_ = code;
}

void thread_queue::set_timer(window_id window, uintptr_t id, std::chrono::milliseconds interval) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto due = std::chrono::steady_clock::now() + interval;
  for (auto& t : timers_) {
    if (t.window == window && t.id == id) {
      t.interval = interval;
      t.due = due;
      return;
    }
  }
  timers_.push_back({window, id, interval, due});
}

bool thread_queue::kill_timer(window_id window, uintptr_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = std::find_if(timers_.begin(), timers_.end(),
                         [&](const queue_timer& t) { return t.window == window && t.id == id; });
  if (it == timers_.end()) return false;
  timers_.erase(it);
  return true;
}

void thread_queue::kill_timers_of(window_id window) {
  std::lock_guard<std::mutex> lock(mutex_);
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                               [&](const queue_timer& t) { return t.window == window; }),
                timers_.end());
}

// Expects the lock held and returns with it held. In between, the procedure may post to this queue
// or set timers on it, which would deadlock on a held mutex, so callers must test the queue's
// state afresh afterwards.
bool thread_queue::run_one_sent(std::unique_lock<std::mutex>& lock) {
  if (sent_.empty()) return false;
  sent_call c = std::move(sent_.front());
  sent_.pop_front();
  lock.unlock();
  run_sent(c);
  lock.lock();
  return true;
}

int thread_queue::next(message& out) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // Starting over after each sent call runs all waiting ones before anything else, including
    // those that arrived during the call.
    if (run_one_sent(lock)) continue;
    if (!destroyed_outside_.empty()) {
      window_id w = destroyed_outside_.front();
      destroyed_outside_.pop_front();
      lock.unlock();
      finish_destroyed_outside(w);
      lock.lock();
      continue;
    }
    if (connection_lost_) {
      connection_lost_ = false;
      out = message{};
      return -1;
    }
    if (!posted_.empty()) {
      out = posted_.front();
      posted_.pop_front();
      return out.id == wm::quit ? 0 : 1;
    }
    if (quit_pending_) {
      quit_pending_ = false;
      // The sign is extended on the way: exit code -1 fills wparam with one bits and reads as -1
      // again when cast back to int.
      out = message{0, wm::quit, static_cast<uintptr_t>(static_cast<intptr_t>(quit_code_)), 0};
      return 0;
    }
    auto now = std::chrono::steady_clock::now();
    queue_timer* first = nullptr;
    for (auto& t : timers_)
      if (!first || t.due < first->due) first = &t;
    if (first && first->due <= now) {
      out = message{first->window, wm::timer, first->id, 0};
      // Counts from now, not from the missed time: a 10 ms timer taken 35 ms late comes out once
      // and is next due 10 ms later, without a burst of overdue ticks.
      first->due = now + first->interval;
      return 1;
    }
    // Sleeps no longer than the earliest timer allows. A wake-up, real or spurious, only restarts
    // the loop, which tests everything again.
    if (first) wake_.wait_until(lock, first->due);
    else wake_.wait(lock);
  }
}

bool thread_queue::wait_answer(send_slot& slot, std::chrono::steady_clock::time_point deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (slot.done) return true;
    // Another thread sends to us while we wait: run it, as get_message would.
    if (run_one_sent(lock)) continue;
    // The value max() means no time limit and takes the plain wait. With a limit, a time-out
    // counts only if the slot is still open and no sent call is queued; otherwise the loop goes
    // round once more.
    if (deadline == std::chrono::steady_clock::time_point::max()) {
      wake_.wait(lock);
    } else if (wake_.wait_until(lock, deadline) == std::cv_status::timeout && !slot.done &&
               sent_.empty()) {
      return false;
    }
  }
}

void thread_queue::close() {
  std::deque<sent_call> pending;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    // Moved out under the lock but answered after it is released, because answer takes the mutex
    // of the sender's queue.
    pending.swap(sent_);
    posted_.clear();
    timers_.clear();
    destroyed_outside_.clear();
  }
  for (auto& c : pending) answer(*c.slot, false, 0);
}

}  // namespace platform::window_detail
