/*
 * Opens its own connection to the X server, maps a window there and reads pixels back from it. The
 * constructor waits a limited time for the window to become viewable, and ok() tells whether the
 * id and the connection are usable. Destroying and resizing end in a round trip, so the server has
 * handled them on return.
 */
#pragma once
// A plain top-level X window for drawing tests, with pixel read-back.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace velor_test {

class x_test_window {
 public:
  x_test_window(int width, int height, int x = 0, int y = 0) {
    conn_ = xcb_connect(nullptr, nullptr);
    // A failed connection leaves id_ at 0, so ok() is false and the destructor only disconnects.
    if (xcb_connection_has_error(conn_)) return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
    id_ = xcb_generate_id(conn_);
    // A magenta background tells undrawn areas from black bars and pictures.
    uint32_t values[2] = {0x00FF00FFu, 1};
    // The values must follow the order of the mask bits: background first, then override-redirect,
    // which keeps a window manager from placing or resizing the window.
    xcb_create_window(conn_, XCB_COPY_FROM_PARENT, id_, screen->root, x, y, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(conn_, id_);
    xcb_flush(conn_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Mapping is asynchronous, and X refuses to read an image from a window that is not viewable.
    while (std::chrono::steady_clock::now() < deadline) {
      xcb_get_window_attributes_reply_t* a =
          xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, id_), nullptr);
      const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
      std::free(a);
      if (viewable) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ~x_test_window() {
    if (id_ && !destroyed_) destroy();
    xcb_disconnect(conn_);
  }
  x_test_window(const x_test_window&) = delete;
  x_test_window& operator=(const x_test_window&) = delete;

  uint64_t id() const { return id_; }
  bool ok() const { return id_ != 0 && !xcb_connection_has_error(conn_); }

  void destroy() {
    xcb_destroy_window(conn_, id_);
    destroyed_ = true;
    xcb_aux_sync();
  }
  void resize(int width, int height) {
    uint32_t v[2] = {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    xcb_configure_window(conn_, id_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, v);
    xcb_aux_sync();
  }

  // The pixel at (x, y) as 0xRRGGBB; 0xFFFFFFFF when it cannot be read.
  uint32_t pixel(int x, int y) {
    xcb_get_image_reply_t* r = xcb_get_image_reply(
        conn_, xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, id_, x, y, 1, 1, ~0u), nullptr);
    if (!r) return 0xFFFFFFFFu;
    uint32_t v = 0;
    std::memcpy(&v, xcb_get_image_data(r), 4);
    std::free(r);
    return v & 0x00FFFFFFu;
  }

  // A row of pixels as 0xRRGGBB.
  std::vector<uint32_t> row(int y, int x, int width) {
    std::vector<uint32_t> out;
    xcb_get_image_reply_t* r = xcb_get_image_reply(
        conn_, xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, id_, x, y, width, 1, ~0u), nullptr);
    // Failure gives an empty row, not a marker value as in pixel(), so check the size before
    // indexing.
    if (!r) return out;
    const uint8_t* d = xcb_get_image_data(r);
    // Each pixel takes four bytes: pixel 3 starts at byte 12.
    for (int i = 0; i < width; ++i) {
      uint32_t v;
      std::memcpy(&v, d + i * 4, 4);
      out.push_back(v & 0x00FFFFFFu);
    }
    std::free(r);
    return out;
  }

 private:
  // The server handles one connection's requests in order, so this reply shows that the earlier
  // ones were processed.
  void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr)); }

  xcb_connection_t* conn_ = nullptr;
  xcb_window_t id_ = 0;
  bool destroyed_ = false;
};

// Red, green and blue of 0xRRGGBB.
inline int red(uint32_t p) { return (p >> 16) & 255; }
// For 0x123456 the shift leaves 0x1234, and the mask keeps 0x34, which is 52.
inline int green(uint32_t p) { return (p >> 8) & 255; }
inline int blue(uint32_t p) { return p & 255; }

}  // namespace velor_test
