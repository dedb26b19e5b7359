// The play context's picture and sound controls, and the platform seams.
#include "PlayCore/ffmpeg/play_context.h"
#include "PlayCore/ffmpeg/play_log.h"

#include "platform/window/message.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"

namespace zorvi {

// The value is kept in the settings only while no audio output exists; the call returns 0 either
// way.
int play_context::set_volume(int value, int) {
  play_log(log_info, "volume set to %d", value);
  if (!audio_out_) settings_.volume = value;
  return 0;
}

int play_context::set_aspect(float) {
  window_flags |= 1;
  return 0;
}

// The setting is written only while no video output exists, but the flag is raised in both cases.
// Bit 1 is the same one that a paint message sets in the window procedure.
int play_context::set_contrast(int v) {
  if (!video_out_) settings_.contrast = v;
  window_flags |= 1;
  return 0;
}

int play_context::set_brightness(int v) {
  if (!video_out_) settings_.brightness = v;
  window_flags |= 1;
  return 0;
}

int play_context::set_saturation(int v) {
  if (!video_out_) settings_.saturation = v;
  window_flags |= 1;
  return 0;
}

// Opens nothing itself: 0 means an output is already there, and -100 that there is none.
int play_context::audio_open() {
  if (audio_out_) return 0;
  return -100;  // no audio output named "dsound"
}

bool play_context::post_message(uint64_t window, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  return platform::post_message(window, msg, wparam, lparam);
}

bool play_context::window_exists(uint64_t window) const { return platform::is_window(window); }

// Only posts the message and does not wait, so the thread may still be running when this returns.
void play_context::quit_creator_thread() {
  platform::post_thread_message(creator_thread, platform::wm::quit, 0, 0);
}

}  // namespace zorvi
