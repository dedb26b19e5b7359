#include "PlayCore/engine_option_list.h"

namespace velor {

std::string engine_option_list(uint64_t main_window, int volume, bool mute, const std::string& location_utf8) {
  std::string text = "VelorZorvi.exe --wid " + std::to_string(main_window) + " --edbg 0 --ua dp --volume " +
                     std::to_string(volume) + " --mute " + (mute ? "1" : "0") + " ";
  text += '"';
  text += location_utf8;
  text += '"';
  return text;
}

std::string strip_quotes(const std::string& text) {
  size_t begin = 0, end = text.size();
  if (end > begin && text[begin] == '"') ++begin;
  if (end > begin && text[end - 1] == '"') --end;
  return text.substr(begin, end - begin);
}

bool location_for_option_list(const std::string& location_utf8, std::string& out) {
  std::string stripped = strip_quotes(location_utf8);
  if (stripped.find('"') != std::string::npos) return false;
  out = std::move(stripped);
  return true;
}

}  // namespace velor
