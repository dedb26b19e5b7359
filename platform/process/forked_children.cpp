#include "platform/process/forked_children.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace platform {

namespace {

// A few descriptors at most: the instance lock and the windows' sockets.
constexpr int kSlots = 16;
std::atomic<int> g_fds[kSlots];

// Runs in the child, where only async-signal-safe calls may be made.
void close_registered() {
  for (std::atomic<int>& slot : g_fds)
    if (const int fd = slot.load(std::memory_order_relaxed); fd >= 0) ::close(fd);
}

void install_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (std::atomic<int>& slot : g_fds) slot.store(-1);
    pthread_atfork(nullptr, nullptr, close_registered);
  });
}

}  // namespace

void close_in_forked_children(int fd) {
  if (fd < 0) return;
  install_once();
  for (std::atomic<int>& slot : g_fds) {
    int free = -1;
    if (slot.compare_exchange_strong(free, fd)) return;
  }
}

void keep_in_forked_children(int fd) {
  if (fd < 0) return;
  install_once();
  for (std::atomic<int>& slot : g_fds) {
    int expected = fd;
    if (slot.compare_exchange_strong(expected, -1)) return;
  }
}

}  // namespace platform
