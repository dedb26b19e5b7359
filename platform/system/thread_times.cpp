/*
 * Combines two kernel sources for a thread's CPU times: its stat line under /proc/self gives user,
 * kernel and start times in clock ticks, and its CPU clock gives a finer total. The start time
 * counts from boot, so the boot time in /proc/stat turns it into a calendar time.
 */
#include "platform/system/thread_times.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

// The kernel's CPU clock of one thread (what pthread_getcpuclockid builds).
clockid_t thread_cpu_clock(pid_t thread_id) {
  const clockid_t scheduler_clock = 2, per_thread = 4;
  // The complemented id sits above three low bits that select the clock: thread 1000 gives -8008,
  // and with the 6 in the low bits -8002.
  return static_cast<clockid_t>((~static_cast<unsigned>(thread_id) << 3) | scheduler_clock |
                                per_thread);
}

bool read_text(const std::string& path, std::string& text) {
  FILE* file = std::fopen(path.c_str(), "re");
  if (!file) return false;
  text.clear();
  char buffer[4096];
  size_t n;
  // Reads until the end rather than by size, since proc files report a size of 0; the length check
  // bounds the text at about 1 MiB.
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() < (1u << 20))
    text.append(buffer, n);
  std::fclose(file);
  return !text.empty();
}

uint64_t boot_time_seconds() {
  std::string stat;
  if (!read_text("/proc/stat", stat)) return 0;
  const size_t at = stat.find("\nbtime ");
  return at == std::string::npos ? 0 : std::strtoull(stat.c_str() + at + 7, nullptr, 10);
}

}  // namespace

pid_t current_thread_id() { return static_cast<pid_t>(syscall(SYS_gettid)); }

bool get_thread_times(pid_t thread_id, thread_times& out) {
  if (thread_id <= 0) return false;
  std::string stat;
  if (!read_text("/proc/self/task/" + std::to_string(thread_id) + "/stat", stat)) return false;
  // Fields after the command name, which is in parentheses and may hold blanks.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return false;
  unsigned long long user_ticks = 0, kernel_ticks = 0, start_ticks = 0;
  // Picks fields 14, 15 and 22 of the line: user ticks, kernel ticks and start time.
  if (std::sscanf(stat.c_str() + close + 1,
                  " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu %*d %*d %*d %*d %*d %*d %llu",
                  &user_ticks, &kernel_ticks, &start_ticks) != 3)
    return false;
  const long ticks_per_second = sysconf(_SC_CLK_TCK);
  if (ticks_per_second <= 0) return false;
  // At 100 ticks a second a tick is 10000 microseconds.
  const uint64_t us_per_tick = 1000000 / static_cast<uint64_t>(ticks_per_second);

  out.kernel_us = kernel_ticks * us_per_tick;
  uint64_t total_us = (user_ticks + kernel_ticks) * us_per_tick;
  struct timespec cpu;
  if (clock_gettime(thread_cpu_clock(thread_id), &cpu) == 0)
    total_us = static_cast<uint64_t>(cpu.tv_sec) * 1000000 + static_cast<uint64_t>(cpu.tv_nsec) / 1000;
  // The kernel ticks are coarser than the clock's total and can exceed it; the unsigned difference
  // would then wrap, so it stops at 0.
  out.user_us = total_us > out.kernel_us ? total_us - out.kernel_us : 0;
  out.creation_us = boot_time_seconds() * 1000000 + start_ticks * us_per_tick;
  out.exit_us = 0;
  return true;
}

}  // namespace platform
