#include "platform/process/process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include "platform/crash/crash_dispatcher.h"

namespace platform {

namespace {

int status_to_result(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return process_start_failed;
}

// Reaps a child that was given up on, so that it never stays a zombie.
void reap_in_background(pid_t pid) {
  std::thread([pid] {
    install_thread_alt_stack();
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

// Waits up to timeout_ms (negative: for ever); true with *status when it ended.
bool wait_for_child(pid_t pid, int timeout_ms, int* status) {
  if (timeout_ms < 0) {
    while (waitpid(pid, status, 0) < 0) {
      if (errno != EINTR) return false;
    }
    return true;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  auto pause = std::chrono::microseconds(200);
  for (;;) {
    const pid_t done = waitpid(pid, status, WNOHANG);
    if (done == pid) return true;
    if (done < 0 && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(10)) pause *= 2;
  }
}

}  // namespace

int run_process(const std::vector<std::string>& argv, const process_options& options) {
  if (argv.empty() || argv[0].empty()) return process_start_failed;
  // Everything the child needs is made before fork: after it only
  // async-signal-safe calls are allowed.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t parent = getpid();

  int report[2];  // the child writes errno here when exec fails
  if (pipe2(report, O_CLOEXEC) != 0) return process_start_failed;

  const pid_t pid = fork();
  if (pid < 0) {
    close(report[0]);
    close(report[1]);
    return process_start_failed;
  }
  if (pid == 0) {
    close(report[0]);
    if (options.own_group) setpgid(0, 0);
    if (options.kill_on_close) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(127);  // the parent is already gone
    }
    if (options.search_path)
      execvp(args[0], args.data());
    else
      execv(args[0], args.data());
    const int error = errno;
    ssize_t ignored = write(report[1], &error, sizeof error);
    (void)ignored;
    _exit(127);
  }
  close(report[1]);
  if (options.own_group) setpgid(pid, pid);  // no race with the child's own call

  int exec_error = 0;
  ssize_t got;
  while ((got = read(report[0], &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (got > 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    return process_start_failed;
  }

  int status = 0;
  if (wait_for_child(pid, options.timeout_ms, &status)) return status_to_result(status);
  if (options.kill_on_close) {
    kill(options.own_group ? -pid : pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  } else {
    reap_in_background(pid);
  }
  return process_timed_out;
}

}  // namespace platform
