/*
 * Turns sizes, rates and segment numbers into scheduling decisions without keeping state or doing
 * any input or output. The rapid state chosen from the stream size feeds the window decision,
 * which says when a segment is added, freed or held back; a separate choice names the segment to
 * free. The byte limits and the time lookup work from their arguments alone.
 */
#include "PlayCore/ffmpeg/online/download_policy.h"

#include <algorithm>

namespace zorvi {

int rapid_state_for(bool rapid_mode, int64_t total_size) {
  if (!rapid_mode) return rapid_off;
  return total_size > rapid_whole_stream_limit ? rapid_window : rapid_whole;
}

std::string rapid_ratio_text(size_t cached) {
  if (cached <= 2) return "0";
  // Not capped at 100: 3 segments give "50%", 5 give "150%". The early return also keeps the
  // unsigned subtraction from wrapping.
  return std::to_string((cached - 2) * 100 / 2) + "%";
}

window_step window_step_for(int rapid_state, bool accelerator_alive, size_t cached, bool clean_pending) {
  constexpr size_t window = 8;
  if (rapid_state != rapid_window) return window_step::add;
  if (accelerator_alive) return cached + 1 > window ? window_step::add_then_clean : window_step::add;
  if (cached < window) return window_step::add;
  return clean_pending ? window_step::clean_then_add : window_step::hold;
}

int old_segment_victim(const std::deque<int>& cached, int reader, int writer) {
  int behind = -1;
  int ahead = -1;
  int farthest = 0;
  for (int s : cached) {
    if (s == writer) continue;
    if (s < reader) {
      // Overwritten on each match, so the latest in download order remains.
      behind = s;
    } else if (s - reader > farthest) {
      farthest = s - reader;
      ahead = s;
    }
  }
  const int victim = behind != -1 ? behind : ahead;
  return victim == reader ? -1 : victim;
}

int64_t download_window(int64_t byte_rate) {
  // Bounded before the multiplication, so the product can't overflow. A rate of 500,000 gives
  // 30,000,000 bytes, inside both limits.
  const int64_t rate = std::max<int64_t>(0, std::min<int64_t>(byte_rate, download_window_max));
  return std::clamp<int64_t>(rate * download_window_seconds, download_window_min, download_window_max);
}

int64_t download_allowance(int64_t ahead, int64_t window) {
  const int64_t room = window - std::max<int64_t>(0, ahead);
  // With a 16 MiB window, 12 MiB ahead allows 4 MiB, but 13 MiB ahead allows nothing.
  return room >= window / 4 && room > 0 ? room : 0;
}

double ready_threshold(int64_t total_size, int seconds, double duration) {
  constexpr double floor_bytes = 204800.0;
  // Written as a negation so that NaN lands here too.
  if (!(duration > 0.0)) return floor_bytes;
  const uint64_t product = static_cast<uint64_t>(total_size) * static_cast<uint64_t>(seconds);
  return std::max(floor_bytes, static_cast<double>(product) / duration);
}

int segment_for_time(const std::vector<segment_info>& segments, int count, double total_duration, int64_t t) {
  if (t < 0) return 0;
  if (total_duration < static_cast<double>(t)) return count - 1;
  const double at = static_cast<double>(t);
  for (size_t i = 0; i < segments.size(); ++i) {
    const segment_info& s = segments[i];
    // A second on a boundary is the next segment's first: the seek lands in
    // it, not past the end of the one before. The last segment keeps its end.
    const double end = s.start + static_cast<double>(s.duration);
    if (s.start <= at && (at < end || (at == end && i + 1 == segments.size()))) return static_cast<int>(i);
  }
  return 0;
}

}  // namespace zorvi
