#pragma once
// Runs a piece of a test in a forked child, so that a real crash ends only the
// child. The child reports through a pipe; the parent collects the report and
// the wait status, killing the child after a generous deadline.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace velor_test {

struct child_result {
  int status = 0;      // as from waitpid
  std::string report;  // everything the child wrote to report_fd
  bool timed_out = false;

  bool died_by(int sig) const { return WIFSIGNALED(status) && WTERMSIG(status) == sig; }
  std::string describe() const {
    if (timed_out) return "child hung and was killed";
    if (WIFSIGNALED(status)) return std::string("killed by signal ") + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status)) return "exited with " + std::to_string(WEXITSTATUS(status));
    return "status " + std::to_string(status);
  }
};

// The child's end of the report pipe.
inline int& report_fd() {
  static int fd = -1;
  return fd;
}

inline void report(const char* text) {
  if (report_fd() >= 0 && ::write(report_fd(), text, std::strlen(text)) < 0) {
  }
}

// `body` runs in the child; if it returns, the child exits with 0.
inline child_result run_in_child(const std::function<void()>& body,
                                 std::chrono::seconds deadline = std::chrono::seconds(60)) {
  int pipe_fds[2];
  child_result result;
  if (::pipe(pipe_fds) != 0) {
    result.report = "pipe failed";
    return result;
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    report_fd() = pipe_fds[1];
    body();
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  auto end = std::chrono::steady_clock::now() + deadline;
  char buffer[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      ::kill(pid, SIGKILL);
      break;
    }
    struct pollfd p = {pipe_fds[0], POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    result.report.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipe_fds[0]);
  while (::waitpid(pid, &result.status, 0) < 0 && errno == EINTR) {
  }
  return result;
}

}  // namespace velor_test
