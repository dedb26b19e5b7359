#pragma once
// Tick counts of the performance counter and the 64-bit helpers of the
// accelerator protocol. Conversions keep the protocol's exact integer steps
// (truncating division in the order written), so both sides round alike.
#include <cstdint>

namespace varnel {

// The performance counter now (a fixed 10 MHz, so that ticks × 1000 cannot
// overflow for centuries of uptime).
int64_t qpc_now();
int64_t qpc_frequency();

// ticks × 1000 ÷ frequency (milliseconds) × 1000 ÷ 1000000.
int64_t ticks_to_seconds(int64_t ticks);
// ticks × 1000 ÷ frequency × 1000: microseconds at millisecond resolution.
int64_t ticks_to_microseconds(int64_t ticks);
// microseconds ÷ 1000 × frequency ÷ 1000.
int64_t microseconds_to_ticks(int64_t microseconds);
// seconds × 1000000 ÷ 1000 × frequency ÷ 1000.
int64_t seconds_to_ticks(int64_t seconds);

// Signed comparisons, and sum and difference that wrap like the machine's
// registers instead of overflowing.
inline bool int64_less(int64_t a, int64_t b) { return a < b; }
inline bool int64_less_equal(int64_t a, int64_t b) { return a <= b; }
inline bool int64_greater_equal(int64_t a, int64_t b) { return a >= b; }
inline void int64_sum(int64_t a, int64_t b, int64_t& out) {
  out = static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
inline void int64_difference(int64_t a, int64_t b, int64_t& out) {
  out = static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

// Units in the inclusive range [start, end]: end − start + 1, 0 when
// end < start. The whole 64-bit space, one more than fits, gives the largest
// value.
inline uint64_t range_length(uint64_t start, uint64_t end) {
  if (end < start) return 0;
  const uint64_t span = end - start;
  return span == UINT64_MAX ? UINT64_MAX : span + 1;
}

}  // namespace varnel
