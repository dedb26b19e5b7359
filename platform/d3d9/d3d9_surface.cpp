/*
 * Computes where the planes of a surface lie in one memory block and guards access to that block.
 * d3d_layout_for turns a format and a size into pitches, offsets and a total; bits() later
 * allocates that total on its first call. A surface stands either for its own block or for planes
 * borrowed through show_planes, and locking it drops the borrowed ones.
 */
#include "platform/d3d9/d3d9_surface.h"

namespace platform {
namespace {

int align16(int n) { return (n + 15) & ~15; }

}  // namespace

bool d3d_layout_for(uint32_t format, int width, int height, d3d_surface_layout& out) {
  if (width <= 0 || height <= 0) return false;
  out = d3d_surface_layout();
  int bytes_per_pixel = 0;
  int chroma_div = 0;
  switch (format) {
    case d3dfmt_yv12:
    case d3dfmt_i420:
    case d3dfmt_iyuv:
      chroma_div = 2;
      break;
    case d3dfmt_yvu9:
      chroma_div = 4;
      break;
    case d3dfmt_yuy2:
    case d3dfmt_uyvy:
      bytes_per_pixel = 2;
      // Two neighbouring pixels share one chroma pair here, so an odd width is rounded up: 5
      // becomes 6, or 12 bytes before the row is aligned.
      width = (width + 1) & ~1;
      break;
    case d3dfmt_x8r8g8b8:
    case d3dfmt_x8b8g8r8:
      bytes_per_pixel = 4;
      break;
    case d3dfmt_r8g8b8:
      bytes_per_pixel = 3;
      break;
    case d3dfmt_r5g6b5:
    case d3dfmt_x1r5g5b5:
      bytes_per_pixel = 2;
      break;
    default:
      return false;
  }
  if (chroma_div) {
    const int pitch = align16(width);
    // Rounding up keeps the chroma of a last partial row. YV12 at 100x50 gets a luma pitch of 112,
    // a chroma pitch of 56 and 25 chroma rows, so the chroma planes start at 5600 and 7000 and the
    // size is 8400.
    const int chroma_rows = (height + chroma_div - 1) / chroma_div;
    out.planes = 3;
    out.pitch[0] = pitch;
    out.rows[0] = height;
    out.pitch[1] = out.pitch[2] = pitch / chroma_div;
    out.rows[1] = out.rows[2] = chroma_rows;
    out.offset[1] = static_cast<size_t>(pitch) * height;
    out.offset[2] = out.offset[1] + static_cast<size_t>(out.pitch[1]) * chroma_rows;
    out.size = out.offset[2] + static_cast<size_t>(out.pitch[2]) * chroma_rows;
  } else {
    out.planes = 1;
    out.pitch[0] = align16(width * bytes_per_pixel);
    out.rows[0] = height;
    out.size = static_cast<size_t>(out.pitch[0]) * height;
  }
  return true;
}

bool d3d9_surface::show_planes(const uint8_t* const planes[3], const int strides[3]) {
  // Only the pointers are kept, so the caller's planes must outlive their use here.
  if (layout_.planes != 3 || locked_) return false;
  for (int i = 0; i < 3; ++i) {
    if (!planes[i] || strides[i] <= 0) return false;
    shown_[i] = planes[i];
    shown_strides_[i] = strides[i];
  }
  return true;
}

uint8_t* d3d9_surface::bits() {
  if (!bits_ && layout_.size > 0) {
    heap_.assign(layout_.size, 0);
    bits_ = heap_.data();
  }
  return bits_;
}

d3d_result d3d9_surface::lock_rect(d3d_locked_rect& out) {
  if (locked_ || !bits()) return d3derr_invalidcall;
  release_planes();  // what is written now is the surface's own
  locked_ = true;
  out.pitch = layout_.pitch[0];
  out.bits = bits_;
  return d3d_ok;
}

d3d_result d3d9_surface::unlock_rect() {
  if (!locked_) return d3derr_invalidcall;
  locked_ = false;
  return d3d_ok;
}

}  // namespace platform
