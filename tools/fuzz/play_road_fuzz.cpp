// What reaches the main window from outside: a later start's command line
// (any bytes another process sends) and the engine's status texts. The path
// taken is absolute and never longer than the line; a status text gives a
// finite number or nothing.
#include "app/entry/start_arguments.h"
#include "app/frame/play_road_policy.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Every argument exists: the rules take each, and a path is never longer
  // than its UTF-8 bytes (three per unit at most).
  const start_arguments args =
      read_handed_over_arguments(data, static_cast<uint32_t>(size), [](const std::string&) { return true; });
  if (args.file_to_open.size() > size / 2 * 3 || (!args.file_to_open.empty() && args.file_to_open[0] != '/'))
    std::abort();
  const media_info info = parse_media_info(std::string(reinterpret_cast<const char*>(data), size));
  if (!std::isfinite(info.seconds) || (info.what == media_info::nothing && info.seconds != 0)) std::abort();
  return 0;
}
