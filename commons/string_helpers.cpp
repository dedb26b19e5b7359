/*
 * Trims, joins, cuts out and cleans text, working on byte positions throughout. trim_set does the
 * trimming for trim_char and value_between, while extract_between trims by itself because it also
 * skips '=' before the value. No changing state is kept, so the functions can be called in any
 * order.
 */
#include "commons/string_helpers.h"

#include "commons/base64.h"

#include <cmath>
#include <cstdlib>

namespace qel {
namespace utils {

double round_half_away(double value) { return std::round(value); }

std::string trim_set(const std::string& set, const std::string& s) {
  if (set.empty()) return s;
  const std::string::size_type first = s.find_first_not_of(set);
  // Text made up wholly of set characters ends here, which keeps npos out of the subtraction
  // below.
  if (first == std::string::npos) return std::string();
  const std::string::size_type last = s.find_last_not_of(set);
  return s.substr(first, last - first + 1);
}

std::string trim_char(const char* s, char c) {
  if (!s) return std::string();
  return trim_set(std::string(1, c), s);
}

std::string join_with_blanks(int n, char** items) {
  std::string joined;
  for (int i = 0; items && i < n; ++i) {
    // A null item still adds its blank.
    if (items[i]) joined += items[i];
    joined += ' ';
  }
  return joined;
}

std::string join_args(int argc, char** argv) { return join_with_blanks(argc, argv); }

std::string value_between(const std::string& text, const std::string& start,
                          const std::string& stop) {
  const std::string::size_type at = text.find(start);
  if (at == std::string::npos) return std::string();
  const std::string::size_type begin = at + start.size();
  // The search starts behind start, so the same text, such as a quote, can serve as both start and
  // stop.
  const std::string::size_type end = stop.empty() ? std::string::npos : text.find(stop, begin);
  return trim_set(" ", text.substr(begin, end == std::string::npos ? std::string::npos
                                                                   : end - begin));
}

// With prefix "id" and stop "&", "id = 7 &x" gives "7". A prefix with nothing behind it still
// returns true, with an empty out; out is untouched on false.
bool extract_between(const std::string& text, const std::string& prefix, const std::string& stop,
                     std::string& out) {
  const std::string::size_type at = text.find(prefix);
  if (at == std::string::npos) return false;
  std::string::size_type begin = text.find_first_not_of(" =", at + prefix.size());
  if (begin == std::string::npos) begin = text.size();
  const std::string::size_type end = stop.empty() ? std::string::npos : text.find(stop, begin);
  std::string value = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
  const std::string::size_type last = value.find_last_not_of(' ');
  value.erase(last == std::string::npos ? 0 : last + 1);
  out = value;
  return true;
}

void sanitize_file_name(std::string& name) {
  static const std::string reserved = "\\/:*?\"<>|";
  // Without the cast, bytes from 128 up could be negative and count as control characters, which
  // would break UTF-8 names.
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 32 || reserved.find(c) != std::string::npos) c = '-';
}

int video_id_from_page_url(const std::string& url) {
  static const std::string marker = "/v_show/id_X";
  const std::string::size_type at = url.find(marker);
  if (at == std::string::npos || url.size() < at + marker.size() + 12) return 0;
  const std::string digits = base64_decode_strict(url.substr(at + marker.size(), 12));
  // Decoded digits "400" give 100; text that does not start with a number gives 0.
  return static_cast<int>(std::strtoll(digits.c_str(), nullptr, 10) >> 2);
}

}  // namespace utils
}  // namespace qel
