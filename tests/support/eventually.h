#pragma once
// Polls a condition against a generous deadline: the one wait of the tests
// for something another thread or process does.
#include <chrono>
#include <functional>
#include <thread>

namespace velor_test {

inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace velor_test
