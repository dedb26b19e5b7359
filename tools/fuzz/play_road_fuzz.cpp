// What reaches the main window from outside: a later start's command line
// (any bytes another process sends) and the engine's status texts. The path
// is never longer than the line; a status text gives a finite number or
// nothing.
#include "app/frame/play_road_policy.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (static_cast<size_t>(handed_over_path(data, static_cast<uint32_t>(size)).size()) > size / 2) std::abort();
  const media_info info = parse_media_info(std::string(reinterpret_cast<const char*>(data), size));
  if (!std::isfinite(info.seconds) || (info.what == media_info::nothing && info.seconds != 0)) std::abort();
  return 0;
}
