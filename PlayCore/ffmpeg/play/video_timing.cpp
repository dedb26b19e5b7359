/*
 * Stateless arithmetic turns time stamps and clock differences, in seconds, into a picture's delay
 * or drop; only sync_clock_to_slave changes anything, the clock it is given.
 */
#include "PlayCore/ffmpeg/play/video_timing.h"

#include "PlayCore/ffmpeg/play/av_clock.h"
#include "PlayCore/ffmpeg/play/payload.h"

#include <algorithm>
#include <cmath>

namespace zorvi {

bool drop_early(double diff, int nosync_threshold, double filter_delay, bool same_serial, bool packets_waiting) {
  return !std::isnan(diff) && std::fabs(diff) < nosync_threshold && diff < filter_delay && same_serial &&
         packets_waiting;
}

double frame_duration(const av_frame* a, const av_frame* b, double max_frame_duration) {
  if (!a || !b || a->serial != b->serial) return 0.0;
  const double d = b->pts - a->pts;
  // Equal, backward or NaN stamps, or a jump past the maximum, fall through to a's own duration.
  if (!std::isnan(d) && d > 0 && d <= max_frame_duration) return d;
  return a->duration;
}

double sync_threshold(double delay, const sync_limits& limits) {
  // With the default limits, 0.005 rises to 0.01, 0.04 stays and 0.2 falls to 0.1.
  return std::max(limits.threshold_min, std::min(limits.threshold_max, delay));
}

double target_delay(double delay, double diff, const sync_limits& limits) {
  const double threshold = sync_threshold(delay, limits);
  if (std::isnan(diff) || std::fabs(diff) >= limits.max_frame_duration) return delay;
  // Late: delay 0.04 and diff -0.06 give -0.02, clamped to 0.
  if (diff <= -threshold) return std::max(0.0, delay + diff);
  if (diff >= threshold && delay > limits.framedup_threshold) return delay + diff;
  // Ahead after a short delay: 0.04 becomes 0.08, however large diff is.
  if (diff >= threshold) return 2 * delay;
  return delay;
}

void sync_clock_to_slave(av_clock& c, const av_clock& slave, double nosync_threshold) {
  const double clock = c.get();
  const double slave_clock = slave.get();
  // An unset clock needs its own test, since comparing NaN yields false.
  if (!std::isnan(slave_clock) && (std::isnan(clock) || std::fabs(clock - slave_clock) > nosync_threshold))
    c.set(slave_clock, slave.serial());
}

}  // namespace zorvi
