/*
 * Builds the argument vector that hands a play request to the engine, and strips one enclosing
 * pair of quotes from a location.
 */
#include "PlayCore/engine_option_list.h"

namespace velor {

std::vector<std::string> engine_option_args(uint64_t main_window, int volume, bool mute,
                                            const std::string& location_utf8) {
  return {"VelorZorvi.exe", "--wid", std::to_string(main_window), "--edbg", "0", "--ua", "dp", "--volume",
          std::to_string(volume), "--mute", mute ? "1" : "0", "--", location_utf8};
}

std::string unquote_location(const std::string& location) {
  // A lone quote is both front and back, so the size test keeps it from counting as a pair.
  if (location.size() >= 2 && location.front() == '"' && location.back() == '"')
    return location.substr(1, location.size() - 2);
  return location;
}

}  // namespace velor
