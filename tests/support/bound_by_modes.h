#pragma once
// Runs a piece of a test where file modes count: root reads a file of mode
// 0200 all the same, so as root the piece runs in a child that has become
// nobody (65534). The folders it works in must be open to that user.
#include "tests/platform/support/child_process.h"

#include <functional>
#include <string>
#include <unistd.h>

namespace velor_test {

// `body` returns what went wrong, empty when everything held; so does this,
// with the child's own failure when it had one.
inline std::string run_bound_by_modes(const std::function<std::string()>& body) {
  const child_result r = run_in_child([&] {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
      report("could not become nobody");
      return;
    }
    report(body().c_str());
  });
  if (!WIFEXITED(r.status) || WEXITSTATUS(r.status) != 0) return r.report + " (the child " + r.describe() + ")";
  return r.report;
}

}  // namespace velor_test
