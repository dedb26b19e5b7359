/*
 * Runs the fake service as a child process, learns its port through a pipe on the child's standard
 * output, and afterwards follows its requests through the log file. The constructor spawns the
 * child and waits for the port line; a failure at any step leaves the port at 0, which makes ok()
 * false. Each query reads the log afresh, and stop(), which the destructor also calls, ends the
 * child and reaps it.
 */
#include "tests/support/fake_service_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "tests/support/bin_dir.h"
#include "tests/support/fake_script.h"

extern char** environ;

namespace velor_test {

fake_service_process::fake_service_process(const std::string& script_path, const std::string& log_path)
    : log_path_(log_path) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the copy, so the child keeps descriptor 1 while both original
  // pipe ends vanish at exec.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  const std::string exe = velor_test::bin_dir() + "/VelorFakeService";
  std::vector<std::string> args = {exe, "--script", script_path, "--log", log_path};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int spawned = posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Once the parent's write end is closed, a child that dies early yields end of file, and the
  // loop below breaks instead of waiting out its ten seconds.
  close(out[1]);
  if (spawned != 0) {
    pid_ = -1;
    close(out[0]);
    return;
  }
  // The first line is "PORT <n>".
  std::string line;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char c[64];
    const ssize_t n = read(out[0], c, sizeof c);
    if (n <= 0) break;
    line.append(c, size_t(n));
  }
  close(out[0]);
  unsigned port = 0;
  if (std::sscanf(line.c_str(), "PORT %u", &port) == 1 && port < 65536) port_ = uint16_t(port);
}

fake_service_process::~fake_service_process() { stop(); }

int fake_service_process::stop() {
  if (pid_ <= 0) return exit_code_;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  // Clearing the pid lets a second call return the stored code without signalling a pid the system
  // may have reused.
  pid_ = -1;
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return exit_code_;
}

std::vector<fake_request> fake_service_process::requests() const {
  std::vector<fake_request> result;
  std::ifstream in(log_path_);
  std::string line;
  fake_request request;
  while (std::getline(in, line))
    if (fake_request_from_json(line, request)) result.push_back(request);
  return result;
}

bool fake_service_process::wait_for_requests(size_t count, std::chrono::milliseconds deadline) const {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (requests().size() < count) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace velor_test
