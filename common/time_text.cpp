#include "common/time_text.h"

#include <cstdio>
#include <ctime>

namespace p2p {

std::string time_to_string(int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (!localtime_r(&t, &local)) return std::string();
  char text[64];
  int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                        local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return n > 0 && size_t(n) < sizeof text ? std::string(text, size_t(n)) : std::string();
}

}  // namespace p2p
