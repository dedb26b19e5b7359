#pragma once
// The X connection the video stand-ins draw through: one xcb connection shared
// by every drawing thread (xcb is thread-safe), with checked requests only, so
// that an error reaches the caller instead of an error handler.
#include <xcb/xcb.h>

#include <cstdint>
#include <memory>

namespace platform {

class x_connection {
 public:
  ~x_connection();
  x_connection(const x_connection&) = delete;
  x_connection& operator=(const x_connection&) = delete;

  xcb_connection_t* get() const { return conn_; }
  xcb_window_t root() const { return root_; }
  int screen_width() const { return screen_width_; }
  int screen_height() const { return screen_height_; }
  int depth() const { return depth_; }
  // The screen takes 32-bit pixels in B, G, R, X byte order (what we draw).
  bool bgrx32() const { return bgrx32_; }
  bool shm_available() const { return shm_; }
  // A graphics context on the root window, usable on every window of its depth.
  xcb_gcontext_t gc() const { return gc_; }
  // Largest request in bytes.
  uint32_t max_request_bytes() const { return max_request_bytes_; }
  bool broken() const;

 private:
  friend std::shared_ptr<x_connection> x_draw_connection();
  x_connection() = default;

  xcb_connection_t* conn_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_gcontext_t gc_ = 0;
  int screen_width_ = 0;
  int screen_height_ = 0;
  int depth_ = 0;
  bool bgrx32_ = false;
  bool shm_ = false;
  uint32_t max_request_bytes_ = 0;
};

// The shared drawing connection, opened on first use (and again after the
// server went away); null when no display answers.
std::shared_ptr<x_connection> x_draw_connection();

// Size of a window's client area (checked GetGeometry); false when the window
// does not exist.
bool x_window_size(x_connection& x, uint64_t window, int& width, int& height);

// Test switch: refuse MIT-SHM so that images take the plain put path.
void x_disable_shm(bool disable);

}  // namespace platform
