/*
 * Creates the window the video is drawn in and turns its messages into player actions: keys pause
 * or seek, size and paint messages request an update from the play context, and two private
 * messages show and close the window. The context's pointer is stored in the window during
 * creation, so later messages can find it. A window with a host becomes its child, takes no input
 * and is fitted to the host on a timer message. The set of windows holding off the screen saver is
 * shared and guarded by a mutex.
 */
#include "PlayCore/ffmpeg/output/video_window.h"
#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/core/engine_log.h"

#include "PlayCore/ffmpeg/play/play_context.h"
#include "commons/log_manager.h"
#include "platform/window/display.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_set>

namespace zorvi {

namespace {

namespace wm = platform::wm;

constexpr uintptr_t sc_screensave = 0xF140;
constexpr uintptr_t sc_monitorpower = 0xF170;

// Windows that hold the screen saver off (from their first layout on).
std::mutex saver_mutex;
std::unordered_set<platform::window_id> saver_holders;

// Takes at most one hold per window, however often the layout message comes, and records it only
// when it succeeded. release_saver_of thus gives back exactly what was taken.
void hold_saver_for(platform::window_id window) {
  std::lock_guard<std::mutex> lock(saver_mutex);
  if (saver_holders.count(window) || !platform::hold_screen_saver()) return;
  saver_holders.insert(window);
}

void release_saver_of(platform::window_id window) {
  std::lock_guard<std::mutex> lock(saver_mutex);
  if (saver_holders.erase(window)) platform::release_screen_saver();
}

play_context* context_of(platform::window_id window) {
  return reinterpret_cast<play_context*>(platform::get_window_user_data(window));
}

// The class procedure: the context rides in the window's user data from
// wm::nc_create on.
intptr_t static_video_wndproc(platform::window_id window, uint32_t msg, uintptr_t wparam,
                              intptr_t lparam) {
  // This message arrives while create_window is still running, with the context as its parameter.
  // Messages before it find no context and get the default handling.
  if (msg == wm::nc_create) {
    auto* ctx = reinterpret_cast<play_context*>(lparam);
    if (ctx) {
      ctx->host.video_window = window;
      platform::set_window_user_data(window, reinterpret_cast<intptr_t>(ctx));
    }
  }
  if (play_context* ctx = context_of(window)) return video_wndproc(*ctx, window, msg, wparam, lparam);
  return platform::default_window_proc(window, msg, wparam, lparam);
}

// A stale registration (its window went without the close message) is
// dropped first, so the next play can register again.
bool register_class() {
  platform::unregister_window_class(video_window_class);
  return platform::register_window_class(video_window_class, static_video_wndproc);
}

void on_key(play_context& ctx, uint32_t vk) {
  if (vk == 0x20) {
    ctx.toggle_pause();
    return;
  }
  key_seek seek;
  // last_seek_pos is in microseconds, hence the division here and the multiplication below.
  if (!seek_for_key(vk, ctx.get_master_clock(), ctx.demux.last_seek_pos / 1000000.0, seek)) return;
  ctx.stream_seek(static_cast<int64_t>(seek.target * 1000000.0),
                  static_cast<int64_t>(seek.increment * 1000000.0), 0, seek_to_position);
}

void fit_to_host(play_context& ctx, platform::window_id window) {
  platform::window_rect r;
  if (!platform::get_client_rect(ctx.host.host_window, r)) return;
  // Moving the window only when the host's size changed keeps the timer from causing needless size
  // messages.
  if (r.width() == ctx.host.client_width && r.height() == ctx.host.client_height) return;
  ctx.host.client_width = r.width();
  ctx.host.client_height = r.height();
  platform::move_window(window, 0, 0, r.width(), r.height());
}

}  // namespace

// Counts from the master clock, or from the last seek position while the clock is NaN. Left at 4 s
// gives 4 - 10 = -6, which becomes a target of 0 while the increment stays -10. There is no upper
// limit here. For other keys out is left untouched.
bool seek_for_key(uint32_t vk, double master_clock, double last_seek_seconds, key_seek& out) {
  double increment;
  switch (vk) {
    case 0x21: increment = 600.0; break;   // Page Up
    case 0x22: increment = -600.0; break;  // Page Down
    case 0x25: increment = -10.0; break;   // Left
    case 0x26: increment = 60.0; break;    // Up
    case 0x27: increment = 10.0; break;    // Right
    case 0x28: increment = -60.0; break;   // Down
    default: return false;
  }
  double base = std::isnan(master_clock) ? last_seek_seconds : master_clock;
  out.increment = increment;
  out.target = std::max(0.0, base + increment);
  return true;
}

// Does nothing when a window exists. The window keeps a plain pointer to ctx, so ctx has to
// outlive it.
int create_video_window(play_context& ctx, int ad_mode) {
  if (ctx.host.video_window) return 0;
  ctx.host.ad_mode = ad_mode;
  if (!register_class()) {
    ENGINE_LOG(log_error, "vo: win32: unable to register window class!\n");
    return err_failed;
  }
  platform::window_options o;
  o.class_name = video_window_class;
  o.title = video_window_class;
  o.create_param = &ctx;
  const uint64_t host = ctx.host.host_window;
  if (host) {
    platform::window_rect r;
    platform::get_client_rect(host, r);
    ctx.host.client_width = r.width();
    ctx.host.client_height = r.height();
    o.parent = host;
    o.width = r.width();
    o.height = r.height();
    o.accepts_input = false;  // keys and clicks go to the host
    o.topmost = ad_mode != 0;
  }
  // On success video_window is already set, by the wm::nc_create handling that runs inside this
  // call.
  platform::window_id window = platform::create_window(o);
  if (!window) {
    ctx.host.video_window = 0;
    ENGINE_LOG(log_error, "vo: win32: unable to create window!\n");
    return err_failed;
  }

  platform::display_mode mode;
  // The screen values are informative: failing to read them does not fail the creation.
  if (platform::get_display_mode(mode)) {
    ctx.host.screen_width = mode.width;
    ctx.host.screen_height = mode.height;
    ctx.host.screen_depth = mode.depth;
    ENGINE_LOG(log_debug, "vo: win32: running at %dx%d with depth %d\n", mode.width,
             mode.height, mode.depth);
  } else {
    ENGINE_LOG(log_debug, "vo: win32: unable to enumerate display settings!\n");
  }
  return 0;
}

intptr_t video_wndproc(play_context& ctx, platform::window_id window, uint32_t msg,
                       uintptr_t wparam, intptr_t lparam) {
  switch (msg) {
    case wm::destroy:
      platform::post_quit_message(0);
      // The close message sets window_closed before it destroys the window. If it is not set, the
      // window went some other way, and the host is given an error.
      if (!ctx.host.window_closed) ctx.for_host.error_code = play_error_window_destroyed;
      ctx.host.video_window = 0;
      release_saver_of(window);
      break;
    case wm::size:
      ctx.request_window_update(window_resize);
      break;
    // The default procedure still has to run after this, as it validates the window; otherwise
    // paint messages would keep coming.
    case wm::paint:
      ctx.request_window_update(window_repaint);
      break;
    // Skipping the erase keeps the background from flashing between pictures.
    case wm::erase_background:
      return 0;
    case wm::key_down:
      on_key(ctx, static_cast<uint32_t>(wparam));
      return 0;
    case wm::sys_command:
      // The system uses the low four bits itself, so they are masked off: 0xF142 still counts as
      // 0xF140. Returning 0 swallows the command.
      if ((wparam & 0xFFF0) == sc_screensave || (wparam & 0xFFF0) == sc_monitorpower) return 0;
      break;
    case wm::timer:
      if (wparam == video_window_fit_timer && ctx.host.host_window) fit_to_host(ctx, window);
      return 0;
    case WM_PLAY_VIDEO_LAYOUT:
      platform::show_window(window, true);
      // Under a host, stacking and focus are left to the host.
      if (!ctx.host.host_window) {
        platform::bring_window_to_top(window);
        platform::set_focus(window);
      }
      hold_saver_for(window);
      return 0;
    case WM_PLAY_VIDEO_CLOSE:
      // Must precede destroy_window, which delivers wm::destroy before it returns; set later, a
      // normal close would be reported as an error.
      ctx.host.window_closed = 1;
      platform::destroy_window(window);
      ctx.host.video_window = 0;
      // A class can be unregistered only once its window is gone.
      platform::unregister_window_class(video_window_class);
      break;
    default:
      break;
  }
  return platform::default_window_proc(window, msg, wparam, lparam);
}

}  // namespace zorvi
