#pragma once
// The front end's main window: a message sink that turns the engine's status
// texts and the end-of-play message into lines of standard output.
#include "platform/window/message.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

namespace velor {

// The line a status text prints as: the text without trailing blanks and
// line ends.
std::string status_line(const char* text);

class status_printer {
 public:
  explicit status_printer(std::FILE* out) : out_(out) {}
  ~status_printer();
  status_printer(const status_printer&) = delete;
  status_printer& operator=(const status_printer&) = delete;

  // Registers as the sink of a window id of its own; 0 on failure.
  platform::window_id open();
  // Prints messages as they come until WM_PLAY_FINISHED of `serial`; returns its code.
  int run_until_finished(uint32_t serial);

 private:
  void deliver(const platform::message& m);

  std::FILE* out_;
  platform::window_id id_ = 0;
  std::mutex mutex_;
  std::condition_variable cond_;
  std::deque<platform::message> queue_;
};

}  // namespace velor
