#pragma once
// Byte-offset arithmetic that stays defined at the open range end
// 0x7FFFFFFFFFFFFFFF, where "end + 1" would overflow.
#include <cstdint>
#include <limits>

namespace zorvi {

// Last offset of a range that runs to the end of the resource.
constexpr int64_t open_range_end = std::numeric_limits<int64_t>::max();

// The offset after `end`; the open range end has none and stays where it is.
constexpr int64_t offset_after(int64_t end) { return end < open_range_end ? end + 1 : open_range_end; }

// Bytes in [start, end] (0 when start > end), saturating at open_range_end.
constexpr int64_t span_bytes(int64_t start, int64_t end) {
  if (start > end) return 0;
  const uint64_t n = static_cast<uint64_t>(end) - static_cast<uint64_t>(start) + 1;
  return n > static_cast<uint64_t>(open_range_end) ? open_range_end : static_cast<int64_t>(n);
}

}  // namespace zorvi
