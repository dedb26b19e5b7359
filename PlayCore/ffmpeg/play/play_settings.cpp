/*
 * Fills a play_settings from the engine configuration singleton, field by field and without range
 * checks. The result is a separate value, so later changes to either side do not reach the other.
 */
#include "PlayCore/ffmpeg/play/play_settings.h"

#include "PlayCore/ffmpeg/core/config.h"

namespace zorvi {

play_settings settings_from_config() {
  const config& c = *config::instance();
  // Starts from the struct's own defaults, and a field with no assignment below keeps them:
  // sound_start_wait stays 0.5 and sound_start_wait_coming 2.0. A new setting that should follow
  // the configuration needs its line here, or the configured value is silently ignored.
  play_settings s;
  s.an = c.an;
  s.vn = c.vn;
  s.sn = c.sn;
  s.wanted_video_stream = c.wanted_video_stream;
  s.wanted_audio_stream = c.wanted_audio_stream;
  s.wanted_subtitle_stream = c.wanted_subtitle_stream;
  s.seek_by_bytes = c.seek_by_bytes;
  s.verbose = c.verbose;
  s.ss = c.ss;
  s.skip_head_tail = c.skip_head_tail;
  s.preload = c.preload;
  s.error_concealment = c.error_concealment;
  s.decoder_reorder_pts = c.decoder_reorder_pts;
  s.framedrop = c.framedrop;
  s.show_mode = c.show_mode;
  s.video_codec_name = c.video_codec_name;
  s.audio_codec_name = c.audio_codec_name;
  s.subtitle_codec_name = c.subtitle_codec_name;
  s.max_queue_size = c.max_queue_size;
  s.min_frames = c.min_frames;
  s.nosync_threshold = c.nosync_threshold;
  s.sync_threshold_min = c.sync_threshold_min;
  s.sync_threshold_max = c.sync_threshold_max;
  s.framedup_threshold = c.framedup_threshold;
  s.ext_clock_speed_min = c.ext_clock_speed_min;
  s.ext_clock_speed_max = c.ext_clock_speed_max;
  s.ext_clock_speed_step = c.ext_clock_speed_step;
  s.refresh_rate = c.refresh_rate;
  s.audio_diff_avg_nb = c.audio_diff_avg_nb;
  s.sample_correction_percent_max = c.sample_correction_percent_max;
  s.audio_buffer_samples = c.audio_buffer_samples;
  s.volume = c.volume;
  s.mute = c.mute;
  s.genpts = c.genpts;
  s.brightness = c.brightness;
  s.contrast = c.contrast;
  s.saturation = c.saturation;
  s.gdi_first = c.gdi_first;
  s.product_name = c.product_name;
  return s;
}

}  // namespace zorvi
