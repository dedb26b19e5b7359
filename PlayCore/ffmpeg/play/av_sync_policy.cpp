/*
 * Decides timing from values passed in: when to drop or delay a picture, how far to stretch sound,
 * how fast the external clock runs and which side waits at a start. The functions read no clock
 * and take no lock. What must last between calls sits in the caller's audio_sync_state or in
 * stats_gate.
 */
#include "PlayCore/ffmpeg/play/av_sync_policy.h"

#include <algorithm>
#include <cmath>

namespace zorvi {

bool drop_late_picture(int framedrop, bool video_is_master, bool stepping, double now, double frame_timer,
                       double duration_to_next) {
  if (stepping) return false;
  // Positive framedrop drops under any master, negative only when video is not the master, zero
  // never.
  const bool dropping = framedrop > 0 || (framedrop != 0 && !video_is_master);
  return dropping && now > frame_timer + duration_to_next;
}

double follow_master_delay(double delay, double diff, const sync_limits& limits, double pull_time) {
  if (std::isnan(diff) || std::fabs(diff) >= sync_threshold(delay, limits) ||
      std::fabs(diff) >= limits.max_frame_duration || pull_time <= 0.0 || delay <= 0.0)
    return target_delay(delay, diff, limits);
  // Small differences are spread over about pull_time: delay 0.04, diff -0.02 and pull_time 0.4
  // give 0.038. The cap at 1.0 keeps a long delay from correcting more than diff.
  return std::max(0.0, delay + std::min(1.0, delay / pull_time) * diff);
}

int audio_wanted_samples(int count, bool audio_is_master, double diff, audio_sync_state& state,
                         const audio_sync_limits& limits) {
  if (audio_is_master) return count;
  if (std::isnan(diff) || std::fabs(diff) >= limits.nosync_threshold) {
    // Too far off to be corrected by stretching: start averaging afresh.
    state.avg_count = 0;
    state.diff_cum = 0.0;
    return count;
  }
  state.diff_cum = diff + limits.avg_coef * state.diff_cum;
  if (state.avg_count < limits.avg_nb) {
    ++state.avg_count;
    return count;
  }
  // A steady diff makes diff_cum approach diff / (1 - avg_coef), so this factor turns the sum back
  // into a weighted average.
  const double avg = state.diff_cum * (1.0 - limits.avg_coef);
  if (std::fabs(avg) < limits.threshold) return count;
  // Sound that is ahead gets more samples and so lasts longer. With count 1024, diff 0.01, 48000
  // Hz and a 10 percent limit, 1504 is cut to 1126.
  const int wanted = count + static_cast<int>(diff * limits.src_freq);
  const int lowest = count * (100 - limits.correction_percent_max) / 100;
  const int highest = count * (100 + limits.correction_percent_max) / 100;
  return std::min(std::max(wanted, lowest), highest);
}

double external_clock_speed(double speed, int video_packets, int audio_packets, const external_clock_limits& limits) {
  const int low = limits.min_frames / 2;
  const int high = limits.min_frames * 2;
  // A negative count leaves that queue out. One short queue is enough to slow down, while speeding
  // up needs every counted queue above high.
  if ((video_packets >= 0 && video_packets <= low) || (audio_packets >= 0 && audio_packets <= low))
    return std::max(limits.speed_min, speed - limits.speed_step);
  if ((video_packets < 0 || video_packets > high) && (audio_packets < 0 || audio_packets > high))
    return std::min(limits.speed_max, speed + limits.speed_step);
  if (speed != 1.0) {
    // The quotient is only the sign, +1 or -1; the test above keeps it from dividing by zero.
    const double toward = speed + limits.speed_step * (1.0 - speed) / std::fabs(1.0 - speed);
    // One step, without passing 1.0.
    return (speed < 1.0) ? std::min(1.0, toward) : std::max(1.0, toward);
  }
  return speed;
}

namespace {
// The steps a waiting side looks again after.
constexpr double start_poll = 0.002;
bool may_wait(const serial_start& s, double limit) {
  return s.audio_is_master && s.has_audio && s.has_video && !s.paused_or_stepping && s.waited < limit;
}
}  // namespace

double picture_wait(const serial_start& s, double limit) {
  if (!may_wait(s, limit) || s.audio_finished || !s.play_start) return 0.0;
  if (!s.heard) return start_poll;
  // Heard: the picture is due when the audio clock reaches its time.
  if (std::isnan(s.picture_ahead) || s.picture_ahead <= 0.0) return 0.0;
  // may_wait ensured waited < limit, so this stays positive and ends no later than the limit.
  return std::min(s.picture_ahead, limit - s.waited);
}

bool sound_waits_for_picture(const serial_start& s, double limit, double coming_limit) {
  // A sound that starts without its picture makes the picture start late,
  // and the pictures behind it are dropped until they have caught up.
  return may_wait(s, s.picture_coming ? std::max(limit, coming_limit) : limit) && !s.video_finished &&
         !s.picture_ready;
}

int sound_bytes_before_picture(double picture_pts, double block_end, int block_bytes, int bytes_per_sec,
                               int frame_size, double nosync_threshold) {
  if (std::isnan(picture_pts) || std::isnan(block_end) || block_bytes <= 0 || bytes_per_sec <= 0 || frame_size <= 0)
    return 0;
  // Lead is measured from the block's start, found from its end and length.
  const double lead = picture_pts - (block_end - static_cast<double>(block_bytes) / bytes_per_sec);
  if (lead <= 0.0 || lead > nosync_threshold) return 0;
  // Whole frames only, or the channels would shift. A 96000-byte block ending at 10.0 at 192000
  // bytes/s starts at 9.5; a picture at 9.75 skips 48000 bytes if the threshold allows 0.25.
  const int64_t frames = static_cast<int64_t>(lead * bytes_per_sec) / frame_size;
  return static_cast<int>(std::min<int64_t>(frames * frame_size, block_bytes));
}

const char* stats_label(bool has_audio, bool has_video) {
  if (has_audio && has_video) return "A-V";
  if (has_video) return "M-V";
  if (has_audio) return "M-A";
  return "   ";
}

bool stats_gate::changed(const std::string& text, int64_t now_us) {
  ran_ = true;
  if (text == last_text_) return false;
  last_text_ = text;
  last_us_ = now_us;
  return true;
}

// Gives 0 to 4 for non-negative seconds, stepping each second and wrapping evenly, since 60 and
// 3600 are multiples of 5: 3607 gives 2.
int rendered_frames_slot(int64_t epoch_seconds) { return static_cast<int>(epoch_seconds % 3600 % 60 % 5); }

}  // namespace zorvi
