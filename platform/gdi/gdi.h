#pragma once
// GDI stand-ins for the fallback video output: device contexts that bind an X
// window, device-independent bitmaps in client memory (rows padded to four
// bytes), and bit_blt, which converts to the screen's 32-bit pixels and puts
// the image into the window.
#include <cstdint>

namespace platform {

class device_context;
class gdi_bitmap;

constexpr uint32_t srccopy = 0x00CC0020;
constexpr uint32_t bi_rgb = 0;
constexpr unsigned dib_rgb_colors = 0;

// BITMAPINFOHEADER; a negative height means rows from the top down.
struct bitmap_info_header {
  uint32_t size = 40;
  int32_t width = 0;
  int32_t height = 0;
  uint16_t planes = 0;
  uint16_t bit_count = 0;
  uint32_t compression = 0;
  uint32_t size_image = 0;
  int32_t x_pels_per_meter = 0;
  int32_t y_pels_per_meter = 0;
  uint32_t clr_used = 0;
  uint32_t clr_important = 0;
};

// BITMAP, as GetObject describes a DIB section.
struct bitmap_desc {
  int width = 0;
  int height = 0;
  int width_bytes = 0;
  int planes = 0;
  int bits_pixel = 0;
  uint8_t* bits = nullptr;
};

// Bytes of one DIB row: DWORD-aligned.
constexpr int dib_row_bytes(int width, int bits_per_pixel) {
  return ((width * bits_per_pixel + 31) / 32) * 4;
}

// GetDC / ReleaseDC: null for a window that does not exist.
device_context* get_dc(uint64_t window);
int release_dc(uint64_t window, device_context* dc);
// CreateCompatibleDC (null dc = the screen) / DeleteDC.
device_context* create_compatible_dc(device_context* dc);
bool delete_dc(device_context* dc);
// CreateDIBSection for 24- and 32-bit, uncompressed; null on bad sizes.
gdi_bitmap* create_dib_section(device_context* dc, const bitmap_info_header& header,
                               unsigned usage, uint8_t** bits);
// SelectObject: returns the bitmap selected before (null for none).
gdi_bitmap* select_object(device_context* dc, gdi_bitmap* bitmap);
// DeleteObject: refused (false) while the bitmap is selected into a context.
bool delete_object(gdi_bitmap* bitmap);
// GetObject of a bitmap: the size of the description, 0 on failure.
int get_object(gdi_bitmap* bitmap, bitmap_desc& out);
// BitBlt with SRCCOPY from a memory context's bitmap into a window context;
// false when the window is gone.
bool bit_blt(device_context* dst, int x, int y, int width, int height, device_context* src,
             int src_x, int src_y, uint32_t rop);

}  // namespace platform
