/*
 * Ties the process to its terminal and turns termination signals into an event that threads can
 * test or wait for. The handler sets an atomic flag and writes a byte to a pipe; waiters check the
 * flag, then poll the read end. Neither is ever reset, so the event stays signalled for later
 * waiters too. Until install_console_handler has made the pipe, a wait returns at once.
 */
#include "platform/console/console.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <unistd.h>

namespace platform {

namespace {

std::atomic<bool> control_signalled{false};
// Written by the handler (write is async-signal-safe), read by waiters.
int control_pipe[2] = {-1, -1};
const int control_signals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};

void on_control_signal(int signal_number) {
  const int saved_errno = errno;
  control_signalled.store(true);
  const char byte = 1;
  ssize_t ignored = write(control_pipe[1], &byte, 1);
  (void)ignored;
  // Not handled: the default action follows, as for an unhandled control event.
  std::signal(signal_number, SIG_DFL);
  // The signal is blocked while its own handler runs, so this one stays pending and takes the
  // default action once the handler returns.
  raise(signal_number);
  errno = saved_errno;
}

bool reopen(FILE* stream, const char* mode) {
  return std::freopen("/dev/tty", mode, stream) != nullptr;
}

}  // namespace

bool alloc_console() {
  // freopen closes the old stream even when the new open fails, so the terminal is tried first to
  // keep the streams intact when there is none.
  const int probe = open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (probe < 0) return false;
  close(probe);
  bool ok = reopen(stdin, "r");
  ok = reopen(stdout, "w") && ok;
  ok = reopen(stderr, "w") && ok;
  return ok;
}

bool free_console() { return true; }

bool set_console_title(const std::string& title) {
  if (!isatty(STDOUT_FILENO)) return false;
  std::printf("\033]0;%s\007", title.c_str());
  std::fflush(stdout);
  return true;
}

bool install_console_handler() {
  static std::once_flag once;
  static bool piped = false;
  std::call_once(once, [] {
    // Made before the handlers that write to it are installed; non-blocking, so a full pipe cannot
    // stall a handler.
    piped = pipe2(control_pipe, O_CLOEXEC | O_NONBLOCK) == 0;
  });
  if (!piped) return false;
  struct sigaction action = {};
  action.sa_handler = on_control_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  bool ok = true;
  for (int signal_number : control_signals)
    ok = sigaction(signal_number, &action, nullptr) == 0 && ok;
  return ok;
}

bool console_control_signalled() { return control_signalled.load(); }

bool wait_console_control(int timeout_ms) {
  if (control_signalled.load()) return true;
  if (control_pipe[0] < 0) return false;
  struct pollfd wait = {control_pipe[0], POLLIN, 0};
  int ready;
  while ((ready = poll(&wait, 1, timeout_ms)) < 0 && errno == EINTR) {
  }
  return ready > 0 || control_signalled.load();
}

}  // namespace platform
