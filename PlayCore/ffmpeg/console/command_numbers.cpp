/*
 * Converts command arguments with strtol and strtod, which define a result even for out-of-range
 * text, and narrows that result only after a range check.
 */
#include "PlayCore/ffmpeg/console/command_numbers.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace zorvi {

int command_int(const std::string& text) {
  const long value = std::strtol(text.c_str(), nullptr, 10);
  // 99999999999 gives INT_MAX for either width of long: a narrow one already saturates inside
  // strtol.
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

bool command_float(const std::string& text, float* out) {
  const double value = std::strtod(text.c_str(), nullptr);
  // A refused value leaves out untouched.
  if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) return false;
  *out = static_cast<float>(value);
  return true;
}

bool command_seconds(const std::string& text, float* out) {
  float value = 0;
  // 9.2e12 s is the largest position whose microseconds an int64 holds.
  if (!command_float(text, &value) || std::fabs(value) >= 9.2e12f) return false;
  *out = value;
  return true;
}

}  // namespace zorvi
