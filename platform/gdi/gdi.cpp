/*
 * Keeps bitmaps in client memory and copies them to X windows. A device context is either bound to
 * a window or a memory context that holds a selected bitmap; bit_blt needs the first as its target
 * and the second as its source. The caller draws through the pointer from create_dib_section,
 * selects the bitmap into a memory context and calls bit_blt, which converts the pixels in a
 * staging image and sends that to the window. Context and bitmap point at each other while
 * selected, and select_object and delete_dc keep the two pointers in step. A bitmap has to be
 * deselected before delete_object will free it.
 */
#include "platform/gdi/gdi.h"

#include "platform/ximage/x_connection.h"
#include "platform/ximage/x_image.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace platform {

// Pixels in client memory. The vector is sized once at creation and not resized afterwards, so the
// pointer handed to the caller stays valid until delete_object.
class gdi_bitmap {
 public:
  int width = 0;
  int height = 0;  // rows
  bool top_down = true;
  int bits_pixel = 0;
  int row_bytes = 0;
  std::vector<uint8_t> bits;
  // The context that holds this bitmap, or null. It limits a bitmap to one context at a time and
  // makes delete_object refuse while it is set.
  device_context* selected_in = nullptr;
};

// Owns its staging image and a share of the connection, but not the bitmap, which outlives the
// context and is freed through delete_object.
class device_context {
 public:
  std::shared_ptr<x_connection> x;
  uint64_t window = 0;  // 0 for a memory context
  gdi_bitmap* bitmap = nullptr;
  std::unique_ptr<x_image> staging;  // 32-bit copy of the bitmap for the server
};

// The size is asked for just to learn whether the window exists; w and h are not used further.
device_context* get_dc(uint64_t window) {
  std::shared_ptr<x_connection> x = x_draw_connection();
  int w = 0, h = 0;
  if (!x || !x_window_size(*x, window, w, h)) return nullptr;
  auto* dc = new device_context();
  dc->x = std::move(x);
  dc->window = window;
  return dc;
}

// The window must be the one the context was made for; on a mismatch nothing is freed and the
// result is 0.
int release_dc(uint64_t window, device_context* dc) {
  if (!dc || dc->window != window) return 0;
  delete dc;
  return 1;
}

device_context* create_compatible_dc(device_context* dc) {
  std::shared_ptr<x_connection> x = dc ? dc->x : x_draw_connection();
  // bit_blt writes four bytes for each pixel (three colours and a zero), so a connection without
  // that layout is refused here, before any drawing.
  if (!x || !x->bgrx32()) return nullptr;
  auto* mem = new device_context();
  mem->x = std::move(x);
  return mem;
}

// Deselects the bitmap first, so that it doesn't keep a pointer to a freed context and can then be
// deleted.
bool delete_dc(device_context* dc) {
  if (!dc) return false;
  if (dc->bitmap) dc->bitmap->selected_in = nullptr;
  delete dc;
  return true;
}

gdi_bitmap* create_dib_section(device_context*, const bitmap_info_header& header, unsigned usage,
                               uint8_t** bits) {
  // Cleared before the checks, so a refused request leaves the caller with null and not an old
  // pointer.
  if (bits) *bits = nullptr;
  if (header.size < 40 || header.width <= 0 || header.height == 0 || header.planes != 1 ||
      (header.bit_count != 24 && header.bit_count != 32) || header.compression != bi_rgb ||
      usage != dib_rgb_colors)
    return nullptr;
  // Widened before the sign is changed, because the negation of the lowest 32-bit value doesn't
  // fit in 32 bits.
  const int64_t rows = header.height < 0 ? -static_cast<int64_t>(header.height) : header.height;
  const int64_t row_bytes = dib_row_bytes(header.width, header.bit_count);
  if (rows > 32767 || header.width > 32767) return nullptr;
  auto* bmp = new gdi_bitmap();
  bmp->width = header.width;
  bmp->height = static_cast<int>(rows);
  bmp->top_down = header.height < 0;
  bmp->bits_pixel = header.bit_count;
  bmp->row_bytes = static_cast<int>(row_bytes);
  // Rows are padded: 5 pixels of 24 bits take 15 bytes and are stored in 16. At the size limits
  // the product is 131068 * 32767 = 4294705156 bytes, which is why it is computed in 64 bits. The
  // pixels start out as zeros.
  bmp->bits.assign(static_cast<size_t>(row_bytes * rows), 0);
  if (bits) *bits = bmp->bits.data();
  return bmp;
}

// Null as the bitmap just deselects the current one. A bitmap held by another context is refused
// with null, which looks the same as having had no earlier selection.
gdi_bitmap* select_object(device_context* dc, gdi_bitmap* bitmap) {
  if (!dc) return nullptr;
  if (bitmap && bitmap->selected_in && bitmap->selected_in != dc) return nullptr;
  gdi_bitmap* old = dc->bitmap;
  if (old) old->selected_in = nullptr;
  dc->bitmap = bitmap;
  if (bitmap) bitmap->selected_in = dc;
  // The staging image was sized for the earlier bitmap; bit_blt makes a new one when it needs it.
  dc->staging.reset();
  return old;
}

bool delete_object(gdi_bitmap* bitmap) {
  if (!bitmap || bitmap->selected_in) return false;
  delete bitmap;
  return true;
}

int get_object(gdi_bitmap* bitmap, bitmap_desc& out) {
  if (!bitmap) return 0;
  out.width = bitmap->width;
  out.height = bitmap->height;
  out.width_bytes = bitmap->row_bytes;
  out.planes = 1;
  out.bits_pixel = bitmap->bits_pixel;
  out.bits = bitmap->bits.data();
  return static_cast<int>(sizeof(bitmap_desc));
}

// Converts just the requested part of the source and sends that part. The size is cut to what the
// bitmap holds beyond the source position, and nothing left to draw counts as success.
bool bit_blt(device_context* dst, int x, int y, int width, int height, device_context* src,
             int src_x, int src_y, uint32_t rop) {
  if (!dst || !dst->window || !src || !src->bitmap || rop != srccopy) return false;
  const gdi_bitmap& bmp = *src->bitmap;
  if (src_x < 0 || src_y < 0) return false;
  width = std::min(width, bmp.width - src_x);
  height = std::min(height, bmp.height - src_y);
  if (width <= 0 || height <= 0) return true;
  // The staging image is kept between calls, so repeated frames of the same size don't allocate
  // again.
  if (!src->staging || src->staging->width() != bmp.width || src->staging->height() != bmp.height)
    src->staging = x_image::create(src->x, bmp.width, bmp.height);
  if (!src->staging) return false;
  x_image& img = *src->staging;
  const int in_px = bmp.bits_pixel / 8;
  for (int r = 0; r < height; ++r) {
    const int row = src_y + r;
    // Maps a row counted from the top to its place in memory. In a bottom-up bitmap of 4 rows, row
    // 0 is stored as row 3.
    const int stored = bmp.top_down ? row : bmp.height - 1 - row;
    const uint8_t* in = bmp.bits.data() + static_cast<size_t>(stored) * bmp.row_bytes + src_x * in_px;
    // The part keeps its source position within the staging image, so put is given the same src_x
    // and src_y below.
    uint8_t* out = img.bits() + static_cast<size_t>(row) * img.pitch() + src_x * 4;
    for (int c = 0; c < width; ++c, in += in_px, out += 4) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      out[3] = 0;
    }
  }
  return img.put(dst->window, src_x, src_y, width, height, x, y);
}

}  // namespace platform
