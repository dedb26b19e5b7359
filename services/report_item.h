#pragma once
// The unit of work of the report thread's queue, copied in and out by value.
#include <cstdint>
#include <string>

struct ReportItem {
  int32_t type = 0;        // 0 area lookup, 1 play report, 2 start-up report; others are dropped
  int32_t event = 0;       // play report: 0 started, 1 duration known, 2 stopped, 3 failed
  std::string text;        // play report: the media file's path, UTF-8
  int32_t duration = 0;    // play report: whole seconds
  uint8_t fullScreen = 0;  // play report: 1 in full-screen mode
  int32_t error = 0;       // play report: the error code sent for event 3
};
