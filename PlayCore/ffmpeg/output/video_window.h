#pragma once
// The play context's own native window, class "VLPlayVideoWnd": a disabled
// child filling the host window (input passes to the host), or a top-level
// window without a host. It lives on the play thread, whose message loop it
// ends when it is destroyed.
#include "platform/window/message.h"

#include <cstdint>

namespace zorvi {

class play_context;

constexpr const char* video_window_class = "VLPlayVideoWnd";
// The window timer that re-fits the window to its host (started by nobody).
constexpr uintptr_t video_window_fit_timer = 100;

// Creates the window for ctx on the calling thread: 0, also when it already
// exists (nothing changes then); -1 when the class or the window cannot be
// made. ad_mode is stored in the context.
int create_video_window(play_context& ctx, int ad_mode);

// The window's answers to its messages.
intptr_t video_wndproc(play_context& ctx, platform::window_id window, uint32_t msg,
                       uintptr_t wparam, intptr_t lparam);

// A seek key: from the master clock (or, when that is not a number, the last
// seek position) by the key's increment, never below 0. False for other keys.
struct key_seek {
  double target = 0.0;     // seconds
  double increment = 0.0;  // seconds
};
bool seek_for_key(uint32_t virtual_key, double master_clock, double last_seek_seconds, key_seek& out);

}  // namespace zorvi
