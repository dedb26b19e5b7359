#pragma once
// The build's program folder (build/bin), found from the running program: the
// test and benchmark programs live one folder below the build folder
// (build/tests, build/bench). No absolute path is compiled in, so objects are
// the same wherever the tree is and a compiler cache serves every clone.
#include <climits>
#include <fstream>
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

// The source tree the build was configured from, as the build folder's cache
// records it (for the scripts under tools/); empty when there is no cache.
inline std::string source_dir() {
  std::string bin = bin_dir();
  std::ifstream cache(bin.substr(0, bin.size() - 3) + "CMakeCache.txt");
  const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
  for (std::string line; std::getline(cache, line);)
    if (line.rfind(key, 0) == 0) return line.substr(key.size());
  return "";
}

}  // namespace velor_test
