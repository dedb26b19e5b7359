/*
 * Reads the size and depth of the connection's screen, and keeps one process-wide count of screen
 * saver holds. Only the hold that finds the count at 0 and the release that brings it back there
 * talk to the X server; those in between just change the count under a mutex.
 */
#include "platform/window/display.h"

#include "platform/window/x_connection.h"

#include <xcb/screensaver.h>

#include <mutex>

namespace platform {

using window_detail::x_connection;

bool get_display_mode(display_mode& out) {
  auto x = x_connection::get();
  if (!x) return false;
  out = display_mode{x->screen()->width_in_pixels, x->screen()->height_in_pixels,
                     x->screen()->root_depth};
  return true;
}

namespace {

std::mutex hold_mutex;
int holds = 0;

// The suspension belongs to the connection: a broken connection releases it.
bool suspend(bool on) {
  auto x = x_connection::get();
  return x && x->check(xcb_screensaver_suspend_checked(x->raw(), on ? 1 : 0));
}

}  // namespace

bool hold_screen_saver() {
  std::lock_guard<std::mutex> lock(hold_mutex);
  // A refused suspend leaves the count at 0, so the next hold asks the server again.
  if (holds == 0 && !suspend(true)) return false;
  ++holds;
  return true;
}

bool release_screen_saver() {
  std::lock_guard<std::mutex> lock(hold_mutex);
  if (holds == 0) return false;
  if (--holds == 0) return suspend(false);
  return true;
}

}  // namespace platform
