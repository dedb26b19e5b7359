#include "platform/screensaver/screen_saver.h"

#include "platform/ximage/x_connection.h"

#include <xcb/screensaver.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace platform {

namespace {

std::mutex holds_mutex;
int holds = 0;
bool suspended = false;
// The connection the suspension was made on: the server lifts it by itself
// when that client goes, so it is kept until the last hold ends.
std::shared_ptr<x_connection> held_on;

bool set_suspended(x_connection& x, bool on) {
  xcb_connection_t* c = x.get();
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_screensaver_id);
  if (ext && ext->present) {
    xcb_generic_error_t* err = xcb_request_check(c, xcb_screensaver_suspend_checked(c, on ? 1 : 0));
    if (!err) return true;
    free(err);
    return false;
  }
  // Without MIT-SCREEN-SAVER: reset the saver's idle time once.
  xcb_force_screen_saver(c, XCB_SCREEN_SAVER_RESET);
  xcb_flush(c);
  return false;
}

}  // namespace

screen_saver_hold::screen_saver_hold() {
  std::lock_guard<std::mutex> guard(holds_mutex);
  if (holds++ > 0) return;
  held_on = x_draw_connection();
  if (held_on) suspended = set_suspended(*held_on, true);
}

screen_saver_hold::~screen_saver_hold() {
  std::lock_guard<std::mutex> guard(holds_mutex);
  if (--holds > 0) return;
  if (held_on && suspended) set_suspended(*held_on, false);
  suspended = false;
  held_on.reset();
}

bool screen_saver_suspended() {
  std::lock_guard<std::mutex> guard(holds_mutex);
  return suspended;
}

}  // namespace platform
