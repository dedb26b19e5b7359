/*
 * Installs a debug handler for its own lifetime and puts the previous one back at the end, so
 * nested captures must end in reverse order of creation. The handler does not pass texts on to the
 * previous one, and it shares a mutex with the readers, so a test can count while other threads
 * write.
 */
#pragma once
// Collects the texts written to the debug output while it lives, and the
// source files that wrote them.
#include "platform/debug/debug_output.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace engine_test {

class debug_capture {
 public:
  debug_capture() {
    previous_ = platform::set_debug_handler([this](const platform::debug_origin& origin, const std::string& text) {
      std::lock_guard<std::mutex> lock(mutex_);
      texts_.push_back(text);
      files_.push_back(origin.file);
    });
  }
  ~debug_capture() { platform::set_debug_handler(previous_); }

  size_t count(const std::string& text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Matches whole texts only; a text that merely contains the wanted one is not counted.
    return static_cast<size_t>(std::count(texts_.begin(), texts_.end(), text));
  }
  bool has(const std::string& text) const { return count(text) > 0; }
  std::vector<std::string> files() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return files_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> texts_;
  std::vector<std::string> files_;
  platform::debug_handler previous_;
};

}  // namespace engine_test
