/*
 * Spawns the program with its standard output on a pipe, drains the pipe until end of file or the
 * deadline, then reaps the child. Draining comes before waiting because a child that fills the
 * pipe blocks and cannot exit.
 */
#include "tests/support/run_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velor_test {

command_result run_command(const std::vector<std::string>& argv, std::chrono::milliseconds deadline) {
  command_result result;
  int out[2];
  if (argv.empty() || pipe2(out, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy on descriptor 1 loses close-on-exec, so it survives the exec while both pipe
  // originals close.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent holds this write end, the read below never sees end of file.
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return result;
  }
  const auto end = std::chrono::steady_clock::now() + deadline;
  char buffer[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    // A timeout or interrupted poll returns to the deadline check.
    if (poll(&p, 1, int(left.count())) <= 0) continue;
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    result.out.append(buffer, size_t(n));
  }
  close(out[0]);
  int status = 0;
  // Reaps a killed child too, so no zombie remains.
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

}  // namespace velor_test
