/*
 * Replaces a window's input region through the X Shape extension, leaving out empty rectangles,
 * and reports whether the request succeeded.
 */
#include "platform/window/input_shape.h"

#include "platform/window/x_connection.h"

#include <xcb/shape.h>

#include <cstdlib>

namespace platform {

bool set_input_shape(window_id window, const std::vector<window_rect>& rects) {
  auto xc = window_detail::x_connection::get();
  if (!xc || window == 0) return false;
  xcb_connection_t* c = xc->raw();
  const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
  if (!shape || !shape->present) return false;
  std::vector<xcb_rectangle_t> list;
  list.reserve(rects.size());
  for (const window_rect& r : rects) {
    // The size is sent as unsigned 16-bit numbers, so a width of -1 would otherwise arrive as
    // 65535.
    if (r.width() <= 0 || r.height() <= 0) continue;
    list.push_back({static_cast<int16_t>(r.left), static_cast<int16_t>(r.top), static_cast<uint16_t>(r.width()),
                    static_cast<uint16_t>(r.height())});
  }
  // SET replaces the earlier region instead of adding to it. When each rectangle was skipped, the
  // list is empty and the window takes no presses at all.
  return xc->check(xcb_shape_rectangles_checked(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                                                static_cast<xcb_window_t>(window), 0, 0,
                                                static_cast<uint32_t>(list.size()), list.data()));
}

}  // namespace platform
