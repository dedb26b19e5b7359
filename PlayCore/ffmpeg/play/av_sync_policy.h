#pragma once
// The render threads' decisions that depend only on numbers: when a late
// picture is skipped, how many samples an audio block should have to follow
// the master clock, how fast the external clock runs and when the statistics
// line is due. Kept free of threads and outputs so that a table of cases
// drives them.
#include "PlayCore/ffmpeg/play/video_timing.h"

#include <cstdint>
#include <string>

namespace zorvi {

// A picture is skipped without being drawn when its successor is already due
// (`now` past `frame_timer` + the time to the successor). Only when dropping is
// on: `framedrop` > 0 always, negative only while video is not the master
// clock, 0 never; and never while stepping one picture.
bool drop_late_picture(int framedrop, bool video_is_master, bool stepping, double now, double frame_timer,
                       double duration_to_next);

// The delay before the next picture while the pictures follow a master
// clock: `delay` is its time after the picture shown, `diff` = video clock -
// master clock (NaN: unknown). The sync rules (target_delay) bound it: they
// act at once on a difference of about a frame or more. Below that the
// picture is drawn back to the clock a share at a time, the share of
// `pull_time` seconds that one picture lasts, so a master clock that runs at
// another rate than the wall clock (a sound device's does, by hundreds of
// parts per million) is followed long before a frame of error builds up, and
// never passed.
double follow_master_delay(double delay, double diff, const sync_limits& limits, double pull_time);

// Running average of the audio clock's distance from the master clock.
struct audio_sync_state {
  double diff_cum = 0.0;
  int avg_count = 0;
};

struct audio_sync_limits {
  double avg_coef = 0.0;           // exp(ln(0.01) / avg_nb)
  int avg_nb = 20;                 // differences seen before any correction
  double threshold = 0.0;          // average distance that is corrected
  double nosync_threshold = 10.0;  // seconds; larger distances are not corrected
  int correction_percent_max = 10;
  int src_freq = 0;                // sample rate of the audio stream
};

// The number of samples a block of `count` samples should be stretched or
// shrunk to; `diff` = audio clock - master clock (NaN: unknown). Unchanged
// while audio is the master.
int audio_wanted_samples(int count, bool audio_is_master, double diff, audio_sync_state& state,
                         const audio_sync_limits& limits);

// How sound and picture begin in step at the start of a play and after a
// seek (a new serial): the sound waits until the first picture is ready (the
// window is made meanwhile). At the start of a play the picture then waits
// until its sound is heard and the audio clock has reached its time; after a
// seek it shows at once (a seek answers without the sound server's latency)
// and the pictures that follow wait for the clock. Only while audio is the
// master clock, not while paused or stepping, and never longer than `limit`
// seconds.
struct serial_start {
  bool audio_is_master = false;
  bool has_audio = false;
  bool has_video = false;
  bool play_start = true;       // no picture of the play was shown yet
  bool audio_finished = false;  // the sound of the serial ended already
  bool video_finished = false;  // the pictures of the serial ended already
  bool picture_ready = false;   // the first picture of the serial is in hand
  bool picture_coming = false;  // it is being decoded, or its output made
  bool heard = false;           // the output plays the sound of the serial
  double picture_ahead = 0.0;   // picture time - audio clock (NaN: unknown)
  bool paused_or_stepping = false;
  double waited = 0.0;          // seconds the waiting side has waited
};
// Seconds the first picture still waits (0: show it now).
double picture_wait(const serial_start& s, double limit);
// Whether the sound of a serial waits before any of it goes to the output:
// for the first picture at most `limit`, and for one on its way (packets of
// the serial in the decoder, or the picture decoded while its output, a
// window and a shared image, is made) up to `coming_limit`.
bool sound_waits_for_picture(const serial_start& s, double limit, double coming_limit);

// After a seek the sound begins at the time of the first picture, which
// shows at once: the bytes at the front of a block of sound (`block_bytes`
// long, ending at `block_end` seconds) that come before `picture_pts` are
// left out. 0 when a time is unknown or the two lie too far apart to belong
// together (`nosync_threshold` seconds).
int sound_bytes_before_picture(double picture_pts, double block_end, int block_bytes, int bytes_per_sec,
                               int frame_size, double nosync_threshold);

struct external_clock_limits {
  int min_frames = 5;
  double speed_min = 0.9;
  double speed_max = 1.01;
  double speed_step = 0.001;
};

// The external clock's next speed from the packets queued (-1: no such
// stream): slower when a queue runs low, faster when all are well filled,
// else one step back towards 1.0.
double external_clock_speed(double speed, int video_packets, int audio_packets, const external_clock_limits& limits);

// The label of the statistics line: "A-V" with both streams, "M-V" video
// only, "M-A" audio only, blanks with neither.
const char* stats_label(bool has_audio, bool has_video);

// The statistics line is posted at most every 30 ms and only when its text
// changed.
class stats_gate {
 public:
  // True when the step may run now (the first always may).
  bool due(int64_t now_us) const { return !ran_ || now_us - last_us_ >= 30000; }
  // True when `text` is new; it then becomes the last text posted at now_us.
  bool changed(const std::string& text, int64_t now_us);

 private:
  bool ran_ = false;
  int64_t last_us_ = 0;
  std::string last_text_;
};

// The slot of the five per-second rendered-frame counters for a wall time.
int rendered_frames_slot(int64_t epoch_seconds);

}  // namespace zorvi
