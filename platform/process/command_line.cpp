/*
 * Asks Linux for the process's own arguments, by splitting a NUL-separated proc file, and for its
 * working folder, by doubling a buffer until getcwd fits.
 */
#include "platform/process/command_line.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace platform {

std::vector<std::string> command_line_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  size_t start = 0;
  while (start < all.size()) {
    const size_t end = all.find('\0', start);
    // Each argument ends in a NUL: "a\0\0b\0" gives "a", "" and "b", with nothing after the last
    // NUL.
    args.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return args;
}

std::string current_folder() {
  std::string path(4096, '\0');
  for (;;) {
    if (getcwd(&path[0], path.size())) return path.c_str();
    if (errno != ERANGE) return std::string();
    path.resize(path.size() * 2);
  }
}

}  // namespace platform
