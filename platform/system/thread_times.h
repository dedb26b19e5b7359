#pragma once
// CPU times of a thread of this process (stands for GetThreadTimes).
#include <cstdint>
#include <sys/types.h>

namespace platform {

struct thread_times {
  uint64_t creation_us = 0;  // microseconds since 1970
  uint64_t exit_us = 0;      // 0 while the thread runs
  uint64_t kernel_us = 0;
  uint64_t user_us = 0;
};

// The kernel thread id of the calling thread.
pid_t current_thread_id();

// Times of the thread with that kernel id; false when it cannot be read (the
// thread ended or is not ours). Kernel time comes from the thread's stat, the
// total from its CPU clock, and user time is the rest.
bool get_thread_times(pid_t thread_id, thread_times& out);

}  // namespace platform
