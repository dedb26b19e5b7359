/*
 * Turns SIGTERM, SIGINT and SIGHUP into a handler call from the Qt event loop: the signal handler
 * writes one byte to a non-blocking socket pair, whose other end a QSocketNotifier watches.
 */
#include "app/player/termination_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace velor {

namespace {

int signal_pipe[2] = {-1, -1};

// Only async-signal-safe work here: one byte to the UI thread.
void on_signal(int) {
  // write may change errno, which the interrupted code may be about to read.
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(signal_pipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

bool OnTerminationSignals(std::function<void()> handler) {
  if (signal_pipe[0] >= 0) return true;
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signal_pipe) != 0) return false;
  auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [handler = std::move(handler)] {
    char bytes[16];
    // Empties the socket, so signals that arrived together run the handler once.
    while (read(signal_pipe[0], bytes, sizeof bytes) > 0) {
    }
    handler();
  });
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &action, nullptr);
  return true;
}

}  // namespace velor
