#pragma once
// A surface of the software Direct3D 9 device: an offscreen plain surface in
// the exact Direct3D memory layout, or the device's B, G, R, X back buffer.
#include "platform/d3d9/d3d9_types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class x_image;

// Where the planes of a surface lie: planar formats put their chroma planes
// after the luma rows at a fraction of the luma pitch (YV12: Y, V, U at half
// pitch; YVU9: Y, V, U at a quarter pitch and a quarter of the rows).
struct d3d_surface_layout {
  int planes = 0;
  size_t offset[3] = {};
  int pitch[3] = {};
  int rows[3] = {};
  size_t size = 0;
};

// False for a format the device does not keep in surfaces.
bool d3d_layout_for(uint32_t format, int width, int height, d3d_surface_layout& out);

class d3d9_surface {
 public:
  // IDirect3DSurface9::LockRect of the whole surface.
  d3d_result lock_rect(d3d_locked_rect& out);
  d3d_result unlock_rect();
  bool locked() const { return locked_; }

  uint32_t format() const { return format_; }
  int width() const { return width_; }
  int height() const { return height_; }
  const d3d_surface_layout& layout() const { return layout_; }
  // An offscreen surface's memory is made (cleared) on first use: one that
  // only ever shows the caller's planes never touches its megabytes.
  uint8_t* bits();

  // The YUV matrix a stretch into RGB uses (AVColorSpace, full range or not).
  // Direct3D drivers choose it themselves; our device is told by the caller.
  void set_color_matrix(int colorspace, bool full_range) {
    colorspace_ = colorspace;
    full_range_ = full_range;
  }
  int colorspace() const { return colorspace_; }
  bool full_range() const { return full_range_; }

  // A planar surface may stand for the caller's planes (Y, U, V in FFmpeg's
  // order, each with its own stride, at least the surface's size) instead of
  // its own memory, until release_planes: a picture is then stretched
  // straight from the decoder's memory, without a pass that copies it into
  // the surface first. False for a packed surface or a locked one.
  bool show_planes(const uint8_t* const planes[3], const int strides[3]);
  void release_planes() { shown_[0] = shown_[1] = shown_[2] = nullptr; }
  bool shows_planes() const { return shown_[0] != nullptr; }

 private:
  friend class d3d9_device;
  d3d9_surface() = default;

  uint32_t format_ = d3dfmt_unknown;
  int width_ = 0;
  int height_ = 0;
  d3d_surface_layout layout_;
  uint8_t* bits_ = nullptr;
  std::vector<uint8_t> heap_;
  bool locked_ = false;
  int colorspace_ = 2;  // AVCOL_SPC_UNSPECIFIED
  bool full_range_ = false;
  const uint8_t* shown_[3] = {};
  int shown_strides_[3] = {};
};

using d3d9_surface_ptr = std::shared_ptr<d3d9_surface>;

}  // namespace platform
