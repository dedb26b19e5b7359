/*
 * Reads the platform's performance counter and converts between ticks and time units.
 */
#include "common/ticks.h"

#include "platform/time/clock.h"

namespace varnel {

int64_t qpc_now() { return platform::performance_counter(); }

int64_t qpc_frequency() { return platform::performance_frequency; }

// At 10 MHz, 15,000,000 ticks become 1500, then 1,500,000, then 1: part seconds are dropped.
int64_t ticks_to_seconds(int64_t ticks) { return ticks * 1000 / qpc_frequency() * 1000 / 1000000; }

int64_t ticks_to_microseconds(int64_t ticks) { return ticks * 1000 / qpc_frequency() * 1000; }

int64_t microseconds_to_ticks(int64_t microseconds) { return microseconds / 1000 * qpc_frequency() / 1000; }

int64_t seconds_to_ticks(int64_t seconds) { return seconds * 1000000 / 1000 * qpc_frequency() / 1000; }

}  // namespace varnel
