#pragma once
// The front end's local control servers as a test reaches them: the ports it
// reported, and requests to its HTTP server with curl.
#include "tests/PlayCore/support/zorvi_runner.h"
#include "tests/support/eventually.h"
#include "tests/support/run_command.h"

#include <cstdio>
#include <string>
#include <vector>

namespace zorvi_test {

struct control_ports {
  unsigned http = 0, udp = 0;
};

// The ports the front end reported on standard error.
inline control_ports ports_of(zorvi_run& run) {
  control_ports ports;
  const char* const line = "VelorZorvi: control http 127.0.0.1:%u udp 127.0.0.1:%u";
  velor_test::eventually([&] {
    const std::string errors = run.errors();
    const size_t at = errors.find("VelorZorvi: control http");
    return at != std::string::npos && std::sscanf(errors.c_str() + at, line, &ports.http, &ports.udp) == 2;
  });
  return ports;
}

inline velor_test::command_result curl(unsigned port, const std::string& path, const std::string& header = "") {
  std::vector<std::string> argv = {"curl", "-s", "--noproxy", "*", "--max-time", "20"};
  if (!header.empty()) argv.insert(argv.end(), {"-H", header});
  argv.push_back("http://127.0.0.1:" + std::to_string(port) + path);
  return velor_test::run_command(argv);
}

}  // namespace zorvi_test
