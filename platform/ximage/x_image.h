#pragma once
// A 32-bit B, G, R, X picture in client memory that is put into X windows:
// through a MIT-SHM segment when the server offers one, else by plain
// PutImage requests in bands below the server's request limit.
#include "platform/ximage/x_connection.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class x_image {
 public:
  // Null when the screen does not take 32-bit BGRX pixels or memory is short.
  static std::unique_ptr<x_image> create(std::shared_ptr<x_connection> x, int width, int height);
  ~x_image();
  x_image(const x_image&) = delete;
  x_image& operator=(const x_image&) = delete;

  uint8_t* bits() { return bits_; }
  int pitch() const { return width_ * 4; }
  int width() const { return width_; }
  int height() const { return height_; }
  bool shared() const { return shmseg_ != 0; }

  // Copies the region (x, y, w, h) of the picture to (dst_x, dst_y) in the
  // window, clipped to the picture. Returns once the server has taken the
  // pixels, so the memory may be written again; false when the window is gone
  // or the server refused the request.
  bool put(uint64_t window, int x, int y, int w, int h, int dst_x, int dst_y);

 private:
  x_image() = default;
  bool put_plain(xcb_window_t window, int x, int y, int w, int h, int dst_x, int dst_y);
  void touch_in_server();

  std::shared_ptr<x_connection> x_;
  int width_ = 0;
  int height_ = 0;
  uint8_t* bits_ = nullptr;
  std::vector<uint8_t> heap_;
  std::vector<uint8_t> band_;
  uint32_t shmseg_ = 0;
  void* shm_addr_ = nullptr;
};

}  // namespace platform
