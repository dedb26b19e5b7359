#include "PlayCore/ffmpeg/core/config.h"

#include "PlayCore/ffmpeg/core/engine_errors.h"

#include <cstdlib>

namespace zorvi {

config::config() { reset_defaults(); }

void config::reset_defaults() {
  log_level = 0xEE;
  log_targets = 5;
  runtime_info_name = "zorvi_runtime_info";
  edbg = 1;
  console_win = 0;
  command_port = 27375;
  product_name = "VelorPlayer";
  fs = 0;
  fs_screen_width = 0;
  fs_screen_height = 0;
  default_width = 640;
  default_height = 480;
  screen_width = 0;
  screen_height = 0;
  an = 0;
  vn = 0;
  sn = 0;
  nodisp = 0;
  wanted_video_stream = -1;
  wanted_audio_stream = -1;
  wanted_subtitle_stream = -1;
  seek_by_bytes = -1;
  verbose = 1;
  ss = -1.0;
  skip_head_tail = 0;
  preload = 0;
  error_concealment = 3;
  decoder_reorder_pts = -1;
  framedrop = -1;
  show_mode = 0;
  max_queue_size = 30 * 1024 * 1024;
  min_frames = 5;
  nosync_threshold = 10;
  sync_threshold_min = 0.01;
  sync_threshold_max = 0.1;
  framedup_threshold = 0.1;
  ext_clock_speed_min = 0.9;
  ext_clock_speed_max = 1.01;
  ext_clock_speed_step = 0.001;
  refresh_rate = 0.01;
  audio_diff_avg_nb = 20;
  sample_correction_percent_max = 10;
  audio_buffer_samples = 1024;
  net_read_size = 0x40000;
  audio_callbacks_per_sec = 30;
  volume = 100;
  mute = 0;
  ignoreaudio = 0;
  acc = 1;
  accpreload = 0;
  genpts = 0;
  brightness = 0;
  contrast = 0;
  saturation = 0;
  idle = 0;
  gdi_first = 0;
  client_pt = 0;
  render_mode = 0;
}

int config::init(std::vector<std::string>&) {
  set_name("config");
  set_state(INITIALIZED);
  return 0;
}

int config::start() {
  set_state(STARTED);
  return 0;
}

int config::stop(int) {
  set_state(STOPPED);
  return 0;
}

int config::fini() {
  set_state(FINISHED);
  return 0;
}

int config::run() { return 0; }

int config::set_output_list(const std::string& key, const std::string& value) {
  if (value.empty()) return err_refused;
  if (key == "vo") vo_list.clear();
  else if (key == "ao") ao_list.clear();
  return 0;
}

int config::parse_size(const std::string& text, int* width, int* height) {
  if (text.empty()) return err_refused;
  size_t x = text.find('x');
  if (x == std::string::npos || text.find('x', x + 1) != std::string::npos) return err_refused;
  *width = std::atoi(text.substr(0, x).c_str());
  *height = std::atoi(text.substr(x + 1).c_str());
  return 0;
}

}  // namespace zorvi
