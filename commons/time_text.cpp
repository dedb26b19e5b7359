/*
 * Turns epoch seconds, second counts and file times into display text, and duration text back into
 * seconds. The date functions go through one checked conversion to local time, so each can choose
 * its own result when that fails. They share no state: text is built in a fixed local buffer and
 * handed out as a std::string.
 */
#include "commons/time_text.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <vector>

namespace qel {
namespace utils {

namespace {

// The round trip through time_t catches a value that a narrower time_t would cut short.
// localtime_r fills the caller's struct, so threads do not share a static one.
bool local_time(int64_t t, struct tm& out) {
  const time_t value = static_cast<time_t>(t);
  return static_cast<int64_t>(value) == t && localtime_r(&value, &out) != nullptr;
}

}  // namespace

std::string local_time_text(int64_t seconds) {
  struct tm local;
  if (!local_time(seconds, local)) return std::string();
  char text[64];
  const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                              local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  // snprintf returns the length it wanted, so an error or a text too long for the buffer gives an
  // empty string, not a truncated one.
  return n > 0 && size_t(n) < sizeof text ? std::string(text, size_t(n)) : std::string();
}

std::string format_time(int64_t t) {
  struct tm local;
  if (!local_time(t, local)) return "0000-00-00 00:00:00";
  char text[64];
  std::snprintf(text, sizeof text, "%4d-%02d-%02d %02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
  return text;
}

std::string format_min_sec(unsigned seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d", static_cast<int>(seconds / 60),
                static_cast<int>(seconds % 60));
  return text;
}

int64_t parse_duration(const std::string& text) {
  if (text.find(':') == std::string::npos) {
    if (text.find('.') != std::string::npos)
      return static_cast<int64_t>(std::strtod(text.c_str(), nullptr));
    return std::strtoll(text.c_str(), nullptr, 10);
  }
  std::vector<int64_t> parts;
  size_t start = 0;
  for (;;) {
    const size_t colon = text.find(':', start);
    // For the last part colon is npos, and substr clips the huge count to the end of the text. An
    // empty part reads as 0.
    parts.push_back(std::strtoll(text.substr(start, colon - start).c_str(), nullptr, 10));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  if (parts.size() == 2) return parts[0] * 60 + parts[1];
  // "1:02:03" gives 1 * 3600 + 2 * 60 + 3 = 3723.
  if (parts.size() == 3) return parts[0] * 3600 + parts[1] * 60 + parts[2];
  return 0;
}

bool file_date_text(const std::string& path, bool date_only, std::string& out) {
  struct stat info;
  struct tm local;
  if (stat(path.c_str(), &info) != 0 || !local_time(info.st_mtime, local)) return false;
  char text[64];
  if (date_only)
    std::snprintf(text, sizeof text, "%d-%d-%d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
  else
    std::snprintf(text, sizeof text, "%d-%d-%d %d:%d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min);
  out = text;
  return true;
}

}  // namespace utils
}  // namespace qel
