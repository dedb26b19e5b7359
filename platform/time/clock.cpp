/*
 * Both counters scale one CLOCK_MONOTONIC reading, so they ignore changes to the calendar time.
 */
#include "platform/time/clock.h"

#include <ctime>

namespace platform {

uint32_t tick_count() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Summed in 64 bits, then cut to 32: it wraps after about 49.7 days.
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + ts.tv_nsec / 1000000);
}

int64_t performance_counter() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * performance_frequency + ts.tv_nsec / 100;
}

}  // namespace platform
