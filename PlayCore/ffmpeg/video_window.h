#pragma once
// The engine's own video window, class "VLPlayVideoWnd": a disabled child of
// the host window (keys and clicks go to the host) or, without a host, a
// top-level window. It is made on the play thread, whose message loop runs
// its procedure; destroying it ends that loop and so the play.
#include "platform/window/message.h"

#include <cstdint>

namespace zorvi {

class play_context;

constexpr const char* video_window_class = "VLPlayVideoWnd";
// The resize check of a host that starts this timer on the window.
constexpr uintptr_t video_window_resize_timer = 100;
// Windows' SC_SCREENSAVE and SC_MONITORPOWER, refused while playing.
constexpr uintptr_t sys_command_screen_save = 0xF140;
constexpr uintptr_t sys_command_monitor_power = 0xF170;

// 0 when made (or when the context has its window already), -1 when the class
// or the window cannot be made. The window starts hidden; the first layout
// message shows it.
int create_video_window(play_context& ctx, int ad_mode);

// The window's answer to one message (see video_window.cpp).
intptr_t video_wndproc(play_context& ctx, platform::window_id window, uint32_t msg, uintptr_t wparam,
                       intptr_t lparam);

}  // namespace zorvi
