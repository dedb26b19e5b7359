#include "platform/window/system_metrics.h"

#include <xcb/xcb.h>

namespace platform {

int get_system_metrics(int index) {
  if (index != sm_cx_screen && index != sm_cy_screen) return 0;
  // A short connection of its own: callers may have no window and no layer connection.
  int preferred = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &preferred);
  int value = 0;
  if (!xcb_connection_has_error(c)) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < preferred && it.rem; ++i) xcb_screen_next(&it);
    if (it.rem) value = index == sm_cx_screen ? it.data->width_in_pixels : it.data->height_in_pixels;
  }
  xcb_disconnect(c);
  return value;
}

}  // namespace platform
