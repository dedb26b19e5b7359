/*
 * Creates the video window, answers its messages and ties its life to the play. The context
 * travels as the creation parameter, class_procedure stores it as the window's user data, and
 * later messages reach video_wndproc with it. Size and paint messages only raise bits in
 * window_flags; keys turn into pause or seek calls on the context. The stored pointer is a plain
 * one, so the context must outlive the window.
 */
#include "PlayCore/ffmpeg/video_window.h"

#include "PlayCore/ffmpeg/av_sync_policy.h"
#include "PlayCore/ffmpeg/play_context.h"
#include "PlayCore/ffmpeg/play_log.h"

#include "platform/screensaver/screen_saver.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/ximage/x_connection.h"

#include <map>
#include <memory>
#include <mutex>

namespace zorvi {

namespace {

// The screen saver stays away while a video window lives.
std::mutex holds_mutex;
// One hold for each living window, added after creation and removed by its destroy message;
// holds_mutex guards the map.
std::map<platform::window_id, std::unique_ptr<platform::screen_saver_hold>> holds;

void hold_screen_saver(platform::window_id w) {
  std::lock_guard<std::mutex> guard(holds_mutex);
  holds[w] = std::make_unique<platform::screen_saver_hold>();
}

void release_screen_saver(platform::window_id w) {
  // Declared before the guard so that it is destroyed after it: the hold is let go once the mutex
  // is free again.
  std::unique_ptr<platform::screen_saver_hold> gone;
  std::lock_guard<std::mutex> guard(holds_mutex);
  auto it = holds.find(w);
  if (it == holds.end()) return;
  gone = std::move(it->second);
  holds.erase(it);
}

intptr_t class_procedure(platform::window_id w, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  if (msg == platform::wm::nc_create) {
    // For this message lparam is the creation parameter itself, the context given to
    // create_window.
    auto* ctx = reinterpret_cast<play_context*>(lparam);
    if (ctx) {
      // Set already here, so that messages handled before create_window returns find the window in
      // the context.
      ctx->video_window = w;
      platform::set_window_user_data(w, lparam);
    }
    return platform::default_window_proc(w, msg, wparam, lparam);
  }
  auto* ctx = reinterpret_cast<play_context*>(platform::get_window_user_data(w));
  // Messages that come before the context is stored get the default handling.
  if (!ctx) return platform::default_window_proc(w, msg, wparam, lparam);
  return video_wndproc(*ctx, w, msg, wparam, lparam);
}

bool register_class() {
  if (platform::register_window_class(video_window_class, class_procedure)) return true;
  // Left registered by a window that was destroyed without the close message.
  return platform::unregister_window_class(video_window_class) &&
         platform::register_window_class(video_window_class, class_procedure);
}

void on_key(play_context& ctx, unsigned key) {
  // 0x20 is the space bar.
  if (key == 0x20) {
    ctx.toggle_pause();
    return;
  }
  const int increment = video_key_seek_seconds(key);
  if (increment == 0) return;
  // last_seek_pos is in microseconds and is turned into seconds here, while the target comes back
  // in microseconds. An increment of 10 is passed on to stream_seek as 10000000.
  const int64_t target = key_seek_target_us(ctx.get_master_clock(), ctx.last_seek_pos / 1000000.0, increment);
  ctx.stream_seek(target, static_cast<int64_t>(increment) * 1000000, 0, 2);
}

void fit_to_host(play_context& ctx, platform::window_id w) {
  platform::window_rect rc;
  if (!platform::get_client_rect(ctx.host_window, rc)) return;
  // The last size is remembered in the context, so a timer tick with an unchanged host does not
  // move the window.
  if (rc.width() == ctx.client_width && rc.height() == ctx.client_height) return;
  ctx.client_width = rc.width();
  ctx.client_height = rc.height();
  platform::move_window(w, 0, 0, rc.width(), rc.height());
}

}  // namespace

int create_video_window(play_context& ctx, int ad_mode) {
  // An existing window is kept as it is, and ad_mode is not updated.
  if (ctx.video_window) return 0;
  ctx.ad_mode = ad_mode;
  if (!register_class()) {
    play_log(log_error, "vo: win32: unable to register window class!\n");
    return -1;
  }
  platform::window_options options;
  options.class_name = video_window_class;
  options.title = video_window_class;
  options.create_param = &ctx;
  const platform::window_id host = ctx.host_window;
  if (host) {
    platform::window_rect rc;
    // If the host's size cannot be read, the sizes already in the context are used.
    if (platform::get_client_rect(host, rc)) {
      ctx.client_width = rc.width();
      ctx.client_height = rc.height();
    }
    options.parent = host;
    options.width = ctx.client_width;
    options.height = ctx.client_height;
    options.accepts_input = false;  // the host takes the keys and clicks
    options.topmost = ad_mode != 0;
  }
  const platform::window_id w = platform::create_window(options);
  if (!w) {
    // The creation message may have stored a window id before creation failed.
    ctx.video_window = 0;
    play_log(log_error, "vo: win32: unable to create window!\n");
    return -1;
  }
  ctx.video_window = w;
  hold_screen_saver(w);

  // The screen's size and depth are extra: without a connection the window still counts as made.
  std::shared_ptr<platform::x_connection> x = platform::x_draw_connection();
  if (x) {
    ctx.screen_width = x->screen_width();
    ctx.screen_height = x->screen_height();
    ctx.screen_depth = x->depth();
    play_log(log_debug, "vo: win32: running at %dx%d with depth %d\n", ctx.screen_width, ctx.screen_height,
             ctx.screen_depth);
  } else {
    play_log(log_debug, "vo: win32: unable to enumerate display settings!\n");
  }
  return 0;
}

intptr_t video_wndproc(play_context& ctx, platform::window_id w, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  switch (msg) {
    case platform::wm::destroy:
      // Ends the message loop of the thread that runs this procedure.
      platform::post_quit_message(0);
      // A window destroyed without the close message, for instance along with its host, is
      // recorded as an error of the play.
      if (!ctx.window_closed) ctx.error_code = play_error_window_destroyed;
      ctx.video_window = 0;
      release_screen_saver(w);
      break;
    case platform::wm::size:
      ctx.window_flags |= 2;
      break;
    case platform::wm::paint:
      ctx.window_flags |= 1;
      break;
    // Skips the default handling, so the background is not painted over the picture.
    case platform::wm::erase_background:
      return 0;
    case platform::wm::key_down:
      on_key(ctx, static_cast<unsigned>(wparam));
      return 0;
    case platform::wm::sys_command:
      // Swallowing these two commands keeps the screen saver and the monitor's power saving from
      // starting through this window.
      if (wparam == sys_command_screen_save || wparam == sys_command_monitor_power) return 0;
      break;
    case platform::wm::timer:
      // Without a host there is no size to follow, but the timer message is still consumed.
      if (wparam == video_window_resize_timer && ctx.host_window) fit_to_host(ctx, w);
      return 0;
    case WM_PLAY_VIDEO_LAYOUT:
      platform::show_window(w, true);
      // Only a top-level window comes forward and takes the focus; with a host, the focus stays
      // where it is.
      if (!ctx.host_window) {
        platform::bring_window_to_top(w);
        platform::set_focus(w);
      }
      return 0;
    case WM_PLAY_VIDEO_CLOSE:
      // Must be set before destroy_window, because the destroy case reads it to tell a wanted
      // close from a lost window.
      ctx.window_closed = 1;
      platform::destroy_window(w);
      ctx.video_window = 0;
      // Comes after the window is gone, since a class still in use by a window cannot be
      // unregistered; the next window then registers it afresh.
      platform::unregister_window_class(video_window_class);
      break;
    default:
      break;
  }
  return platform::default_window_proc(w, msg, wparam, lparam);
}

}  // namespace zorvi
