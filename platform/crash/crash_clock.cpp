/*
 * Computes local date and time by plain arithmetic, so the crash path needs no time-zone lookup.
 * prepare_crash_clock stores the offset in an atomic, and crash_local_time_now adds it to the
 * realtime clock before the civil conversion; without that preparation the offset is 0 and the
 * result is UTC.
 */
#include "platform/crash/crash_clock.h"

#include <atomic>
#include <ctime>

namespace platform {
namespace {
std::atomic<int64_t> utc_offset{0};
}

void prepare_crash_clock() {
  tzset();
  time_t now = time(nullptr);
  struct tm local {};
  if (localtime_r(&now, &local)) utc_offset.store(local.tm_gmtoff);
}

int64_t crash_clock_utc_offset() { return utc_offset.load(); }

civil_time civil_from_unix(int64_t seconds, int millisecond) {
  // Days to civil date (proleptic Gregorian), after H. Hinnant's algorithm.
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // Division truncates toward zero, so times before 1970 step down a day: -1 becomes day -1 with
  // 86399 seconds, 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  int64_t z = days + 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March, which puts the leap day last; mp 10 and 11 are January and February
  // of the next calendar year.
  int64_t mp = (5 * doy + 2) / 153;
  civil_time t;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  t.millisecond = millisecond;
  return t;
}

civil_time crash_local_time_now() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return civil_from_unix(static_cast<int64_t>(now.tv_sec) + utc_offset.load(),
                         static_cast<int>(now.tv_nsec / 1000000));
}

}  // namespace platform
