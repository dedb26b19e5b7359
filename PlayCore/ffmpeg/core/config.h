#pragma once
// The engine's one process-wide record of settings. Built with its defaults
// on first use, filled from the engine option list on the play thread before
// the engine starts, then read by every engine thread without a lock.
#include "commons/module.h"
#include "commons/singleton.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zorvi {

class config : public qel::common::Module, public qel::common::Singleton<config> {
 public:
  config();

  // Writes every default; the lists and the strings other than
  // runtime_info_name and product_name keep their contents.
  void reset_defaults();

  // Module life cycle: each only sets the state (init also the name "config").
  using qel::common::Module::init;
  virtual int init(std::vector<std::string>& args);
  int start() override;
  int stop(int flags) override;
  int fini() override;
  int run() override;

  // -1 for an empty value; otherwise "vo" empties vo_list and "ao" ao_list
  // (the value itself is never added). 0.
  int set_output_list(const std::string& key, const std::string& value);

  // "WxH" into width and height (as atoi reads the pieces): 0; anything that
  // does not split into exactly two pieces on 'x': -1, outputs untouched.
  static int parse_size(const std::string& text, int* width, int* height);

  std::vector<uint32_t> vo_list;
  std::vector<uint32_t> ao_list;
  int log_level;
  int log_targets;
  std::string runtime_info_name;
  int edbg;
  int console_win;
  uint16_t command_port;
  std::string product_name;
  int fs;
  // Picture and window sizes; no option sets them.
  int fs_screen_width;
  int fs_screen_height;
  int default_width;
  int default_height;
  int screen_width;
  int screen_height;
  int an;
  int vn;
  int sn;
  int nodisp;
  int wanted_video_stream;
  int wanted_audio_stream;
  int wanted_subtitle_stream;
  int seek_by_bytes;
  int verbose;
  double ss;  // seconds; -1.0 = none
  int skip_head_tail;
  int preload;
  int error_concealment;
  int decoder_reorder_pts;
  int framedrop;
  int show_mode;
  std::string video_codec_name;
  std::string audio_codec_name;
  // No option sets these.
  std::string subtitle_codec_name;
  std::string video_filters;
  std::string audio_filters;
  int max_queue_size;  // bytes
  int min_frames;
  int nosync_threshold;  // seconds
  double sync_threshold_min;
  double sync_threshold_max;
  double framedup_threshold;
  double ext_clock_speed_min;
  double ext_clock_speed_max;
  double ext_clock_speed_step;
  double refresh_rate;
  int audio_diff_avg_nb;
  int sample_correction_percent_max;
  int audio_buffer_samples;
  int net_read_size;  // bytes
  int audio_callbacks_per_sec;
  int volume;  // 0..100
  int mute;
  int ignoreaudio;
  int acc;
  int accpreload;
  int genpts;
  int brightness;
  int contrast;
  int saturation;
  int idle;
  int gdi_first;
  // Rapid mode and the resolution switch are requests to the play
  // (source/download_requests.h); the rapid state is each online source's.
  int client_pt;
  // Set by the main online source's "render_mode" location option.
  int render_mode;
  std::string ua;
  // Read only by the online sources.
  std::string online_text_1;
  std::string online_text_2;
};

}  // namespace zorvi

// The process's record outlives every static destructor: play threads that a
// stop left behind and the bridge's own destructor still read it while the
// process ends.
template <>
struct qel::common::Singleton_Never_Destroyed<zorvi::config> {
  static constexpr bool value = true;
};
