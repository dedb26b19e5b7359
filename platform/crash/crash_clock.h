#pragma once
// Local wall-clock time for the crash path. localtime_r may take locks and
// allocate, so the time-zone offset is taken once beforehand and the crash
// path only adds it to the realtime clock.
#include <cstdint>

namespace platform {

struct civil_time {
  int year = 1970;
  int month = 1;  // 1-12
  int day = 1;    // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// Takes the current time-zone offset (tm_gmtoff); call outside any crash.
void prepare_crash_clock();
// Offset in seconds east of UTC, as taken by the last prepare_crash_clock.
int64_t crash_clock_utc_offset();

// Async-signal-safe: realtime clock plus the prepared offset.
civil_time crash_local_time_now();
// The civil date and time of `seconds` since the epoch (no offset applied).
civil_time civil_from_unix(int64_t seconds, int millisecond = 0);

}  // namespace platform
