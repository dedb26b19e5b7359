#include "platform/ximage/x_image.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

bool check(xcb_connection_t* c, xcb_void_cookie_t cookie) {
  xcb_generic_error_t* e = xcb_request_check(c, cookie);
  if (!e) return true;
  std::free(e);
  return false;
}

}  // namespace

std::unique_ptr<x_image> x_image::create(std::shared_ptr<x_connection> x, int width, int height) {
  if (!x || !x->bgrx32() || width <= 0 || height <= 0) return nullptr;
  std::unique_ptr<x_image> img(new x_image());
  img->x_ = std::move(x);
  img->width_ = width;
  img->height_ = height;
  const size_t size = static_cast<size_t>(width) * height * 4;
  if (img->x_->shm_available()) {
    int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id >= 0) {
      void* addr = shmat(id, nullptr, 0);
      if (addr != reinterpret_cast<void*>(-1)) {
        uint32_t seg = xcb_generate_id(img->x_->get());
        if (check(img->x_->get(), xcb_shm_attach_checked(img->x_->get(), seg, id, 0))) {
          img->shmseg_ = seg;
          img->shm_addr_ = addr;
          img->bits_ = static_cast<uint8_t*>(addr);
          img->touch_in_server();
        } else {
          shmdt(addr);
        }
      }
      // Removed now: the segment lives on while it is attached.
      shmctl(id, IPC_RMID, nullptr);
    }
  }
  if (!img->bits_) {
    img->heap_.resize(size);
    img->bits_ = img->heap_.data();
  }
  return img;
}

void x_image::touch_in_server() {
  // The server maps a segment's pages as it first reads them: on a busy
  // machine that made the first put of a new image take 100 to 900 ms of the
  // server's time, after the sound had started, and the pictures behind it
  // late. Having the server write the segment once now (a copy of the
  // screen, cleared again here) pays that cost before the play starts.
  const int w = std::min(width_, x_->screen_width());
  const int h = std::min(height_, x_->screen_height());
  if (w <= 0 || h <= 0) return;
  xcb_shm_get_image_cookie_t ck = xcb_shm_get_image(x_->get(), x_->root(), 0, 0, w, h, ~0u,
                                                    XCB_IMAGE_FORMAT_Z_PIXMAP, shmseg_, 0);
  xcb_generic_error_t* e = nullptr;
  std::free(xcb_shm_get_image_reply(x_->get(), ck, &e));
  std::free(e);
  std::memset(bits_, 0, static_cast<size_t>(pitch()) * height_);
}

x_image::~x_image() {
  if (shmseg_) {
    xcb_void_cookie_t ck = xcb_shm_detach_checked(x_->get(), shmseg_);
    if (xcb_generic_error_t* e = xcb_request_check(x_->get(), ck)) std::free(e);
    shmdt(shm_addr_);
  }
}

bool x_image::put(uint64_t window, int x, int y, int w, int h, int dst_x, int dst_y) {
  if (window == 0 || window > 0xFFFFFFFFu) return false;
  if (x < 0) { w += x; dst_x -= x; x = 0; }
  if (y < 0) { h += y; dst_y -= y; y = 0; }
  w = std::min(w, width_ - x);
  h = std::min(h, height_ - y);
  if (w <= 0 || h <= 0) return true;
  const auto win = static_cast<xcb_window_t>(window);
  if (!shmseg_) return put_plain(win, x, y, w, h, dst_x, dst_y);
  // A checked request returns after the server has copied the pixels.
  xcb_void_cookie_t ck = xcb_shm_put_image_checked(
      x_->get(), win, x_->gc(), width_, height_, x, y, w, h, dst_x, dst_y, x_->depth(),
      XCB_IMAGE_FORMAT_Z_PIXMAP, 0, shmseg_, 0);
  return check(x_->get(), ck);
}

bool x_image::put_plain(xcb_window_t window, int x, int y, int w, int h, int dst_x, int dst_y) {
  const size_t row_bytes = static_cast<size_t>(w) * 4;
  const size_t room = x_->max_request_bytes() > 64 ? x_->max_request_bytes() - 64 : 0;
  const int band_rows = static_cast<int>(std::max<size_t>(1, room / row_bytes));
  std::vector<xcb_void_cookie_t> cookies;
  for (int row = 0; row < h; row += band_rows) {
    const int rows = std::min(band_rows, h - row);
    const uint8_t* data;
    if (w == width_) {
      data = bits_ + static_cast<size_t>(y + row) * pitch();
    } else {
      band_.resize(row_bytes * rows);
      for (int r = 0; r < rows; ++r)
        std::memcpy(band_.data() + r * row_bytes,
                    bits_ + static_cast<size_t>(y + row + r) * pitch() + x * 4, row_bytes);
      data = band_.data();
    }
    cookies.push_back(xcb_put_image_checked(x_->get(), XCB_IMAGE_FORMAT_Z_PIXMAP, window,
                                            x_->gc(), w, rows, dst_x, dst_y + row, 0,
                                            x_->depth(), row_bytes * rows, data));
  }
  bool ok = true;
  for (xcb_void_cookie_t ck : cookies) ok = check(x_->get(), ck) && ok;
  return ok;
}

}  // namespace platform
