#pragma once
// The fake service as a separate process (build/bin/VelorFakeService), for
// tests that run the real programs against it: the test writes the script
// file, starts the fake, points the program at host(), and reads back what the
// fake logged. Rewriting the script file re-scripts the running fake.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/fake_service.h"

namespace velor_test {

class fake_service_process {
 public:
  // Starts the fake with the script at `script_path`, logging to `log_path`;
  // ok() is false when it did not report its port within 10 s.
  fake_service_process(const std::string& script_path, const std::string& log_path);
  ~fake_service_process();  // SIGTERM, then waits
  fake_service_process(const fake_service_process&) = delete;
  fake_service_process& operator=(const fake_service_process&) = delete;

  bool ok() const { return port_ != 0; }
  uint16_t port() const { return port_; }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string url(const std::string& target) const { return "http://" + host() + target; }
  pid_t pid() const { return pid_; }

  // The requests logged so far.
  std::vector<fake_request> requests() const;
  bool wait_for_requests(size_t count, std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;
  // Stops the fake and returns its exit code (-1 when it did not exit normally).
  int stop();

 private:
  std::string log_path_;
  pid_t pid_ = -1;
  uint16_t port_ = 0;
  int exit_code_ = -1;
};

}  // namespace velor_test
