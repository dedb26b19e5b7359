#pragma once
// Functions that really crash, out of line and with external linkage so that
// stack walks can name them (executables export their symbols). Header-only:
// the platform and services suites both use them.
#include "platform/crash/crash_dispatcher.h"

#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace velor_test {

inline int* volatile null_target = nullptr;
inline volatile int zero_divisor = 0;
inline volatile int sink_value = 0;

__attribute__((noinline)) inline void crash_null_dereference() { *null_target = 42; }

__attribute__((noinline)) inline void crash_integer_division() { sink_value = 100 / zero_divisor; }

__attribute__((noinline)) inline void crash_uncaught_exception() {
  throw std::runtime_error("nobody catches this");
}

__attribute__((noinline)) inline void crash_abort() { std::abort(); }

__attribute__((noinline)) inline int recurse_forever(int depth) {
  volatile char block[1024];
  block[0] = static_cast<char>(depth);
  if (depth < 0) return 0;  // never: the stack runs out first
  return recurse_forever(depth + 1) + block[0];
}

__attribute__((noinline)) inline void crash_stack_overflow() { sink_value = recurse_forever(0); }

// Runs `crash` on a new thread that has its alternate signal stack, and waits.
inline void crash_on_thread(void (*crash)()) {
  std::thread worker([crash] {
    platform::install_thread_alt_stack();
    crash();
  });
  worker.join();
}

}  // namespace velor_test
