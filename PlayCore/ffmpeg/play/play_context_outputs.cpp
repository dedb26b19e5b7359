// The play context's picture and sound controls, and the platform seams.
#include "PlayCore/ffmpeg/output/audio_out.h"
#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/play/play_context.h"
#include "PlayCore/ffmpeg/play/sound_tail.h"
#include "PlayCore/ffmpeg/core/engine_log.h"
#include "PlayCore/ffmpeg/output/video_out.h"

#include <algorithm>

#include "platform/window/message.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"

namespace zorvi {

int play_context::set_volume(int value, int) {
  ENGINE_LOG(log_info, "volume set to %d", value);
  value = std::clamp(value, ao_volume_min, ao_volume_max);
  // The audio render thread may end the output meanwhile.
  std::shared_ptr<audio_out> out = std::atomic_load(&audio_out_);
  if (!out) {
    user.volume = value;
    return 0;
  }
  int volume[2] = {value, value};
  out->control(ao_control_set_volume, volume);
  return 0;
}

int play_context::set_aspect(float aspect) {
  user.picture_aspect = aspect;
  user.picture_changes |= picture_change_aspect;
  request_window_update(window_repaint);
  return 0;
}

namespace {

// One picture control: the value a new output starts with, the clamped value
// the render side applies, and the flags that make it look again.
int set_picture_control(play_context& ctx, int v, std::atomic<int>& current) {
  current = std::clamp(v, -100, 100);
  ctx.user.picture_changes |= picture_change_equaliser;
  ctx.request_window_update(window_repaint);
  return 0;
}

}  // namespace

int play_context::set_contrast(int v) { return set_picture_control(*this, v, user.picture_contrast); }

int play_context::set_brightness(int v) { return set_picture_control(*this, v, user.picture_brightness); }

int play_context::set_saturation(int v) { return set_picture_control(*this, v, user.picture_saturation); }

bool play_context::apply_picture_controls(video_out& out) {
  const int changes = user.picture_changes.exchange(0);
  bool applied = false;
  if ((changes & picture_change_equaliser) || out.contrast != user.picture_contrast ||
      out.brightness != user.picture_brightness || out.saturation != user.picture_saturation) {
    out.set_contrast(user.picture_contrast);
    out.set_brightness(user.picture_brightness);
    out.set_saturation(user.picture_saturation);
    applied = true;
  }
  if (changes & picture_change_aspect) {
    out.set_aspect(user.picture_aspect);
    applied = true;
  }
  return applied;
}

void play_context::publish_video_out_state(const std::string& text) {
  qel::utils::Scoped_Lock guard(video_out_state_lock_);
  video_out_state_ = text;
}

int play_context::audio_open() {
  if (audio_out_) {
    // The sound of a location that replaced another plays on the same
    // output when it has the output's format; another rate or channel
    // count gets an output of its own (else it would play at the wrong pace).
    if (audio_render.audio_target.freq == audio_out_asked_.freq &&
        audio_render.audio_target.channels == audio_out_asked_.channels &&
        audio_render.audio_target.fmt == audio_out_asked_.fmt) {
      if (audio_out_given_.channels != audio_render.audio_target.channels) {
        audio_render.audio_target = audio_out_given_;  // mixed down as before
        audio_render.audio_src.fmt = AV_SAMPLE_FMT_NONE;
      }
      return 0;
    }
    audio_out_->uninit(1);
    std::atomic_store(&audio_out_, std::shared_ptr<audio_out>());
  }
  audio_out_asked_ = audio_render.audio_target;
  std::shared_ptr<audio_out> out;
  int r = 0;
  // The play before may still be heard from its output: one that plays this
  // format is taken over, and this play's sound follows on without a gap.
  out = sound_tail::process().take(
      {audio_render.audio_target.freq, audio_render.audio_target.channels, audio_render.audio_target.fmt});
  if (out) {
    out->set_play_context(this);
    return take_audio_out(std::move(out));
  }
  // An output that takes fewer channels gets the sound mixed down by the
  // resampler: to 5.1 (the output's six-channel order), else to stereo.
  for (const uint64_t fallback : {uint64_t(0), uint64_t(AV_CH_LAYOUT_5POINT1_BACK), uint64_t(AV_CH_LAYOUT_STEREO)}) {
    if (fallback) {
      AVChannelLayout layout{};
      av_channel_layout_from_mask(&layout, fallback);
      if (layout.nb_channels >= audio_render.audio_target.channels) continue;
      ENGINE_LOG(log_info, "audio output takes no %d channels: mixed down to %d", audio_render.audio_target.channels,
                 layout.nb_channels);
      audio_open_pre(&layout, layout.nb_channels, audio_render.audio_target.freq, &audio_render.audio_target);
      av_channel_layout_uninit(&layout);
      // The resampler is made anew for the new target at the next frame.
      audio_render.audio_src.fmt = AV_SAMPLE_FMT_NONE;
    }
    out = create_audio_out("dsound");
    if (!out) return err_no_audio_out;
    out->set_play_context(this);
    r = out->init(audio_render.audio_target.freq, audio_render.audio_target.channels, audio_render.audio_target.fmt, 0);
    if (r != ao_error_too_many_channels) break;
  }
  if (r < 0) return r;
  return take_audio_out(std::move(out));
}

int play_context::take_audio_out(std::shared_ptr<audio_out> out) {
  audio_out_given_ = audio_render.audio_target;
  int volumes[2] = {user.volume, user.volume};
  out->control(ao_control_set_volume, volumes);
  audio_render.ao_index = 0;
  int muted = user.mute;
  out->control(ao_control_set_mute, &muted);
  std::atomic_store(&audio_out_, out);
  return 0;
}

bool play_context::post_message(uint64_t window, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  return platform::post_message(window, msg, wparam, lparam);
}

bool play_context::window_exists(uint64_t window) const { return platform::is_window(window); }

void play_context::quit_creator_thread() {
  platform::post_thread_message(creator_thread, platform::wm::quit, 0, 0);
}

}  // namespace zorvi
