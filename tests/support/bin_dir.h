#pragma once
// The build's program folder (build/bin), found from the running program: the
// test and benchmark programs live one folder below the build folder
// (build/tests, build/bench). No absolute path is compiled in, so objects are
// the same wherever the tree is and a compiler cache serves every clone.
#include <climits>
#include <string>
#include <unistd.h>

namespace velor_test {

inline std::string bin_dir() {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "bin";
  std::string path(self, static_cast<size_t>(n));
  path.erase(path.rfind('/'));      // the program's folder
  path.erase(path.rfind('/') + 1);  // the build folder
  return path + "bin";
}

}  // namespace velor_test
