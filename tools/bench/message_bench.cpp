// Cost of the window layer's messages: a send to a window of another thread
// against a send to one of the calling thread (a table look-up and a call),
// and a post taken out again by get_message.
// usage: message_bench [count]   (needs DISPLAY: the window is a real X window)
#include "platform/window/message_queue.h"
#include "platform/window/window.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

namespace {

using clock_type = std::chrono::steady_clock;

double micros_since(clock_type::time_point start, int count) {
  return std::chrono::duration<double, std::micro>(clock_type::now() - start).count() / count;
}

intptr_t echo(platform::window_id w, uint32_t id, uintptr_t wp, intptr_t lp) {
  if (id == platform::wm::user) return static_cast<intptr_t>(wp) + 1;
  return platform::default_window_proc(w, id, wp, lp);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
  if (!platform::register_window_class("message_bench", echo)) return 1;

  std::promise<platform::window_id> created;
  std::thread owner([&] {
    platform::window_options o;
    o.class_name = "message_bench";
    created.set_value(platform::create_window(o));
    platform::message m;
    while (platform::get_message(m) > 0) platform::dispatch_message(m);
  });
  const platform::window_id w = created.get_future().get();
  if (!w) {
    std::fprintf(stderr, "no window (is DISPLAY set?)\n");
    owner.join();
    return 1;
  }

  platform::window_options o;
  o.class_name = "message_bench";
  const platform::window_id own = platform::create_window(o);
  auto start = clock_type::now();
  intptr_t sum = 0;
  for (int i = 0; i < count; ++i) sum += platform::send_message(own, platform::wm::user, i, 0);
  const double direct_us = micros_since(start, count);
  platform::destroy_window(own);

  start = clock_type::now();
  for (int i = 0; i < count; ++i) sum += platform::send_message(w, platform::wm::user, i, 0);
  const double send_us = micros_since(start, count);

  // Posts to this thread's own queue, then taken out again.
  platform::ensure_message_queue();
  start = clock_type::now();
  for (int i = 0; i < count; ++i)
    platform::post_thread_message(std::this_thread::get_id(), platform::wm::user, i, 0);
  platform::message m;
  for (int i = 0; i < count; ++i) platform::get_message(m);
  const double post_us = micros_since(start, count);

  platform::post_thread_message(owner.get_id(), platform::wm::quit, 0, 0);
  owner.join();
  std::printf("send, same thread     %8.3f us\n", direct_us);
  std::printf("send, other thread    %8.3f us  (%.1f x a same-thread send)\n", send_us, send_us / direct_us);
  std::printf("post + get_message    %8.3f us  (%.1f x a same-thread send)\n", post_us, post_us / direct_us);
  return sum == 0 ? 2 : 0;
}
