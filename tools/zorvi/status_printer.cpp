/*
 * Carries the engine's messages from the sink callback to the thread that prints them. deliver()
 * queues a message under the mutex and wakes run_until_finished(), which takes them out in order,
 * prints them and returns at the matching end message. open() has to succeed first, or nothing
 * fills the queue and the loop waits forever.
 */
#include "tools/zorvi/status_printer.h"

#include "PlayCore/ffmpeg/play/play_context.h"
#include "PlayCore/play_core_model.h"

#include "platform/window/message_sink.h"

#include <cstdlib>
#include <unistd.h>

namespace velor {

std::string status_line(const char* text) {
  std::string line = text ? text : "";
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.pop_back();
  return line;
}

status_printer::~status_printer() {
  // Unregisters before the queue is walked below, which happens without the lock.
  if (id_) platform::unregister_message_sink(id_);
  // Texts that came after the end are still ours to free.
  for (const platform::message& m : queue_)
    if (m.id == zorvi::WM_PLAY_MEDIA_INFO) std::free(reinterpret_cast<void*>(m.wparam));
}

platform::window_id status_printer::open() {
  // Above every X resource id: the sink never names a real window.
  const platform::window_id id = (platform::window_id{0x5A} << 48) | static_cast<uint32_t>(getpid());
  if (!platform::register_message_sink(id, [this](const platform::message& m) { deliver(m); })) return 0;
  // Set only after success, so the destructor never unregisters a sink that was not registered.
  id_ = id;
  return id;
}

void status_printer::deliver(const platform::message& m) {
  std::lock_guard<std::mutex> guard(mutex_);
  queue_.push_back(m);
  cond_.notify_one();
}

int status_printer::run_until_finished(uint32_t serial) {
  for (;;) {
    platform::message m;
    {
      std::unique_lock<std::mutex> guard(mutex_);
      cond_.wait(guard, [this] { return !queue_.empty(); });
      // Copied out so that the lock is released before the printing, and a slow output does not
      // hold up deliver().
      m = queue_.front();
      queue_.pop_front();
    }
    if (m.id == zorvi::WM_PLAY_MEDIA_INFO) {
      char* text = reinterpret_cast<char*>(m.wparam);
      std::fprintf(out_, "%s\n", status_line(text).c_str());
      std::fflush(out_);
      // The text belongs to the receiver of the message.
      std::free(text);
    } else if (m.id == WM_PLAY_FINISHED && static_cast<uint32_t>(m.lparam) == serial) {
      const int code = static_cast<int>(static_cast<uint32_t>(m.wparam));
      std::fprintf(out_, "FINISHED %d\n", code);
      std::fflush(out_);
      return code;
    }
  }
}

}  // namespace velor
