#pragma once
// The process's peak resident memory (VmHWM), resettable so that one test
// measures only what it did itself.
#include <fstream>
#include <string>

namespace velor_test {

// Starts a new peak from the current resident size (Linux: clear_refs "5").
inline bool reset_peak_memory() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.flush();
  return bool(out);
}

// Peak resident memory in KiB; 0 when it cannot be read.
inline long peak_memory_kib() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, 6, "VmHWM:") == 0) return std::stol(line.substr(6));
  return 0;
}

}  // namespace velor_test
