#pragma once
// Pure rules of picture timing, shared by the video decoder and the render
// threads.
#include <cstdint>

namespace zorvi {

class av_clock;
class av_frame;

// The picture's time stamp by `decoder_reorder_pts`: -1 best effort, 0 the
// packet's decoding time, anything else the packet's presentation time.
inline int64_t choose_picture_pts(int reorder, int64_t best_effort, int64_t pkt_dts, int64_t pts) {
  if (reorder == -1) return best_effort;
  if (reorder == 0) return pkt_dts;
  return pts;
}

// Early drop of a decoded picture `diff` seconds ahead of the master clock
// (negative: late). Only pictures of the clock's current serial are dropped,
// and only while more packets wait.
bool drop_early(double diff, int nosync_threshold, double filter_delay, bool same_serial, bool packets_waiting);

// Time between two pictures: 0 when either is missing or their serials
// differ; their own duration when the stamps are unusable.
double frame_duration(const av_frame* a, const av_frame* b, double max_frame_duration);

struct sync_limits {
  double threshold_min = 0.01;
  double threshold_max = 0.1;
  double framedup_threshold = 0.1;
  double max_frame_duration = 3600.0;
};

// The difference from the master clock that target_delay corrects, for a
// picture `delay` seconds after the last one.
double sync_threshold(double delay, const sync_limits& limits);

// The delay before the next picture when the video clock is `diff` seconds
// off the master clock (NaN: unknown).
double target_delay(double delay, double diff, const sync_limits& limits);

// Moves `c` to the slave's reading when it is unset or too far off.
void sync_clock_to_slave(av_clock& c, const av_clock& slave, double nosync_threshold);

}  // namespace zorvi
