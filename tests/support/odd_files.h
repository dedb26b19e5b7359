#pragma once
// Targets and conditions for the file rule's tests, made in the test's own
// folders: a zero device node, and a file size limit that cuts writes short
// as a full disk does.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <csignal>
#include <string>

namespace velor_test {

// A character node of the zero device (a reader that opened it would never
// reach its end); false where mknod is not allowed.
inline bool make_zero_device(const std::string& path) {
  return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
}

// Runs `body` while files may grow to `bytes` only: a write past it fails
// with EFBIG (SIGXFSZ ignored meanwhile). Returns what `body` returns.
template <class Body>
auto with_file_size_limit(rlim_t bytes, Body body) {
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = bytes;
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  const auto result = body();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  return result;
}

}  // namespace velor_test
