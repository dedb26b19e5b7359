#pragma once
// Runs a program (no shell) and collects its standard output and exit code;
// kills it after a generous deadline.
#include <chrono>
#include <string>
#include <vector>

namespace velor_test {

struct command_result {
  int exit_code = -1;  // -1 when it did not exit normally
  std::string out;
  bool timed_out = false;
};

// argv[0] is looked up on PATH. Standard error goes to the test's own.
command_result run_command(const std::vector<std::string>& argv,
                           std::chrono::milliseconds deadline = std::chrono::seconds(30));

}  // namespace velor_test
