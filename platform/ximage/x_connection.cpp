/*
 * Gives drawing code one shared X connection together with what it needs to choose a drawing path:
 * screen size, depth, pixel layout, shared memory support and the request limit. x_draw_connection
 * reuses the connection until it breaks or the shared memory switch changes, then builds a new one
 * under its lock. Callers that hold the old one keep it alive.
 */
#include "platform/ximage/x_connection.h"

#include <xcb/shm.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

std::atomic<bool> shm_disabled{false};

bool query_shm(xcb_connection_t* c) {
  if (shm_disabled) return false;
  // This data belongs to xcb's own cache and must not be freed, unlike the version reply below.
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_shm_id);
  if (!ext || !ext->present) return false;
  xcb_shm_query_version_reply_t* v =
      xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
  if (!v) return false;
  std::free(v);
  return true;
}

bool has_bgrx32_format(const xcb_setup_t* setup, int depth) {
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
  xcb_format_iterator_t it = xcb_setup_pixmap_formats_iterator(setup);
  for (; it.rem; xcb_format_next(&it)) {
    // The first format with this depth decides. Depth 24 stored in 32 bits per pixel passes; depth
    // 24 packed into 24 bits does not.
    if (it.data->depth == depth) return it.data->bits_per_pixel == 32;
  }
  return false;
}

}  // namespace

// Also closes connections whose setup failed halfway; the server frees the graphics context along
// with the connection.
x_connection::~x_connection() {
  if (conn_) xcb_disconnect(conn_);
}

bool x_connection::broken() const { return xcb_connection_has_error(conn_) != 0; }

std::shared_ptr<x_connection> x_draw_connection() {
  // Never destroyed: a play's render thread may still draw, and ask for the
  // connection again, while the process ends and runs the static destructors.
  struct shared_state {
    std::mutex mutex;
    std::shared_ptr<x_connection> current;
    bool shm_state = false;
  };
  static shared_state& state = *new shared_state;
  std::lock_guard<std::mutex> lock(state.mutex);
  std::shared_ptr<x_connection>& current = state.current;
  // shm_state records the switch as it was when the connection was set up, so a later change
  // forces a rebuild and a new query_shm.
  if (current && !current->broken() && state.shm_state == shm_disabled.load()) return current;
  current.reset();
  state.shm_state = shm_disabled;

  // Owned from the start, so each early return below closes the connection through the destructor.
  std::shared_ptr<x_connection> x(new x_connection());
  int screen_number = 0;
  x->conn_ = xcb_connect(nullptr, &screen_number);
  if (!x->conn_ || xcb_connection_has_error(x->conn_)) return nullptr;
  const xcb_setup_t* setup = xcb_get_setup(x->conn_);
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
  for (int i = 0; i < screen_number && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) return nullptr;
  const xcb_screen_t* screen = it.data;
  x->root_ = screen->root;
  x->screen_width_ = screen->width_in_pixels;
  x->screen_height_ = screen->height_in_pixels;
  x->depth_ = screen->root_depth;
  x->bgrx32_ = (x->depth_ == 24 || x->depth_ == 32) && has_bgrx32_format(setup, x->depth_);
  x->shm_ = query_shm(x->conn_);
  // xcb counts the limit in units of 4 bytes: 65535 units are 262140 bytes.
  x->max_request_bytes_ = xcb_get_maximum_request_length(x->conn_) * 4u;
  x->gc_ = xcb_generate_id(x->conn_);
  // With graphics exposures on, copies made with this context would add an event each to the
  // queue.
  uint32_t no_exposures = 0;
  xcb_void_cookie_t ck = xcb_create_gc_checked(x->conn_, x->gc_, x->root_,
                                               XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
  if (xcb_generic_error_t* e = xcb_request_check(x->conn_, ck)) {
    std::free(e);
    return nullptr;
  }
  // Published after the last step has succeeded; a failure leaves the slot empty, and the next
  // call tries again.
  current = x;
  return current;
}

bool x_window_size(x_connection& x, uint64_t window, int& width, int& height) {
  // Checked before the cast, which would cut a larger id down to some other window's. On failure
  // width and height stay unchanged.
  if (window == 0 || window > 0xFFFFFFFFu) return false;
  xcb_generic_error_t* e = nullptr;
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(
      x.get(), xcb_get_geometry(x.get(), static_cast<xcb_drawable_t>(window)), &e);
  std::free(e);
  if (!g) return false;
  width = g->width;
  height = g->height;
  std::free(g);
  return true;
}

// Takes effect at the next x_draw_connection call; a connection already handed out keeps its
// setting.
void x_disable_shm(bool disable) { shm_disabled = disable; }

}  // namespace platform
