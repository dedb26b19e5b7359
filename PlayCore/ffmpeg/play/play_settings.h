#pragma once
// The engine settings one play works with. The play context copies them
// from the engine configuration when it is made (the configuration is
// written before the engine starts), so what one play decides for itself
// (seek by bytes, display mode) does not carry over to the next; tests fill
// them directly.
#include <string>

namespace zorvi {

struct play_settings {
  int an = 0;
  int vn = 0;
  int sn = 0;
  int wanted_video_stream = -1;
  int wanted_audio_stream = -1;
  int wanted_subtitle_stream = -1;
  int seek_by_bytes = -1;
  int verbose = 1;
  double ss = -1.0;
  int skip_head_tail = 0;
  int preload = 0;
  int error_concealment = 3;
  int decoder_reorder_pts = -1;
  int framedrop = -1;
  int show_mode = 0;
  std::string video_codec_name;
  std::string audio_codec_name;
  std::string subtitle_codec_name;
  int max_queue_size = 31457280;
  int min_frames = 5;
  int nosync_threshold = 10;
  double sync_threshold_min = 0.01;
  double sync_threshold_max = 0.1;
  double framedup_threshold = 0.1;
  double ext_clock_speed_min = 0.9;
  double ext_clock_speed_max = 1.01;
  double ext_clock_speed_step = 0.001;
  double refresh_rate = 0.01;
  // Seconds the first picture of a serial waits at most for its sound (the
  // engine's own; no option sets it).
  double sound_start_wait = 0.5;
  // Seconds the sound waits at most for a first picture on its way (being
  // decoded, or its output being made).
  double sound_start_wait_coming = 2.0;
  int audio_diff_avg_nb = 20;
  int sample_correction_percent_max = 10;
  int audio_buffer_samples = 1024;
  int volume = 100;
  int mute = 0;
  int genpts = 0;
  int brightness = 0;
  int contrast = 0;
  int saturation = 0;
  int gdi_first = 0;
  std::string product_name = "VelorPlayer";
};

// The engine configuration's values.
play_settings settings_from_config();

}  // namespace zorvi
