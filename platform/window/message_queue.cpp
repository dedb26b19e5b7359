/*
 * Forwards the public message, quit and timer calls to the thread queues. Most work on the
 * caller's own queue, which current_queue creates on demand; posting to a thread looks up an
 * existing queue and fails when there is none.
 */
#include "platform/window/message_queue.h"

#include "platform/window/thread_queue.h"
#include "platform/window/window_table.h"

namespace platform {

using namespace window_detail;

std::thread::id ensure_message_queue() { return current_queue()->owner(); }

int get_message(message& out) { return current_queue()->next(out); }

intptr_t dispatch_message(const message& m) {
  intptr_t result = 0;
  if (m.window == 0 || !run_procedure(m, result)) return 0;
  return result;
}

bool post_thread_message(std::thread::id thread, uint32_t id, uintptr_t wparam, intptr_t lparam) {
  // The queue may still close between the lookup and the post. The shared pointer keeps the object
  // alive, and post then returns false.
  auto q = find_queue(thread);
  return q && q->post(message{0, id, wparam, lparam});
}

void post_quit_message(int exit_code) { current_queue()->post_quit(exit_code); }

bool set_timer(window_id window, uintptr_t timer_id, unsigned interval_ms) {
  if (window != 0) {
    // Timers go into the calling thread's queue, so one for another thread's window would come out
    // of the wrong get_message.
    auto record = find_window(window);
    if (!record || record->owner != std::this_thread::get_id()) return false;
  }
  // Windows' floor for timer intervals: a 0 ms timer must not spin the loop.
  constexpr unsigned minimum_interval_ms = 10;
  if (interval_ms < minimum_interval_ms) interval_ms = minimum_interval_ms;
  current_queue()->set_timer(window, timer_id, std::chrono::milliseconds(interval_ms));
  return true;
}

bool kill_timer(window_id window, uintptr_t timer_id) {
  return current_queue()->kill_timer(window, timer_id);
}

}  // namespace platform
