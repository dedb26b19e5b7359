#pragma once
// The decisions of the online sources' download scheduler and reader, as pure
// functions of what they look at.
#include "PlayCore/ffmpeg/source/segment_info.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace zorvi {

// Rapid state: off; with rapid mode on, a window of segments (the
// accelerator's) for streams above 400 MiB, else every segment is kept.
constexpr int rapid_off = 0;
constexpr int rapid_window = 1;
constexpr int rapid_whole = 2;
constexpr int64_t rapid_whole_stream_limit = 0x19000000;  // 400 MiB
int rapid_state_for(bool rapid_mode, int64_t total_size);

// The cached ratio of the "ID_RAPID_RATIO" line: (k - 2) * 100 / 2 followed by
// "%" for k > 2 cached segments, else "0".
std::string rapid_ratio_text(size_t cached);

// What the scheduler does with a writer segment that is not in the window yet.
enum class window_step {
  add,              // append it
  add_then_clean,   // append it, then free one old segment (the window is full)
  clean_then_add,   // free one old segment first, then append it
  hold,             // start no new segment now
};
// rapid_state as above; alive: the accelerator serves; cached: segments in
// the window; clean_pending: a read asked for a clean-up.
window_step window_step_for(int rapid_state, bool accelerator_alive, size_t cached, bool clean_pending);

// The segment clean_old_segments frees from the window (in download order):
// the last one behind the reader, else the one farthest ahead of it (the
// first of equals); never the writer's or the reader's. -1 for none.
int old_segment_victim(const std::deque<int>& cached, int reader, int writer);

// Memory. A download runs at most a window ahead of the reader: a minute of
// play at the stream's average rate, within these bounds (the rate comes
// from the service's own figures). The reader keeps kept_behind_reader bytes
// of its segment behind it for short seeks back; older bytes are freed while
// no rapid mode keeps whole segments.
constexpr int64_t download_window_min = int64_t{16} << 20;
constexpr int64_t download_window_max = int64_t{64} << 20;
constexpr int download_window_seconds = 60;
constexpr int64_t kept_behind_reader = int64_t{8} << 20;
// A segment size a service may announce; beyond it the reply is refused.
constexpr int64_t segment_size_limit = int64_t{1} << 40;  // 1 TiB
int64_t download_window(int64_t byte_rate);
// The bytes a download that starts `ahead` bytes in front of the reader may
// ask for: the rest of the window, once that is at least a quarter of it
// (few large requests rather than one per tick); 0: none now.
int64_t download_allowance(int64_t ahead, int64_t window);

// Bytes that `seconds` of play take at the stream's average rate, at least
// 200 KiB; 200 KiB when the duration is unknown (0 or less).
double ready_threshold(int64_t total_size, int seconds, double duration);

// The segment that holds second t: 0 for a negative t, the last one beyond the
// total duration, else the one whose [start, start + duration) holds t (the
// last one also at its end; 0 when none does).
int segment_for_time(const std::vector<segment_info>& segments, int count, double total_duration, int64_t t);

}  // namespace zorvi
