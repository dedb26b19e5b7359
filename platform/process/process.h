#pragma once
// Starting a program and waiting for it (stands for CreateProcessW with a job
// object and WaitForSingleObject).
#include <string>
#include <vector>

namespace platform {

struct process_options {
  // Milliseconds to wait for the program's end; negative waits for ever.
  int timeout_ms = -1;
  // The program and everything it starts form a process group (the job).
  bool own_group = false;
  // The group is killed when the wait ends without the program having ended,
  // and the program dies with this process (the job's kill-on-close).
  bool kill_on_close = false;
  // Look the program up in PATH when it names no folder.
  bool search_path = false;
};

constexpr int process_start_failed = -1;
constexpr int process_timed_out = -2;

// Runs argv[0] with the arguments argv. Returns the program's exit status,
// 128 + the signal when a signal ended it, process_start_failed when it could
// not be started and process_timed_out when it was still running at the end
// of the time-out (killed with its group when kill_on_close is set, otherwise
// left running and reaped in the background).
int run_process(const std::vector<std::string>& argv, const process_options& options);

}  // namespace platform
