#pragma once
// Monotonic time sources (stand for GetTickCount, timeGetTime and the
// performance counter).
#include <cstdint>

namespace platform {

// Milliseconds of CLOCK_MONOTONIC, wrapping at 2^32 like a tick count.
uint32_t tick_count();

// Performance counter at a fixed frequency of 10 MHz.
int64_t performance_counter();
constexpr int64_t performance_frequency = 10000000;

}  // namespace platform
