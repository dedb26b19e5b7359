/*
 * Implements the small part of Direct3D 9 needed to show pictures, in software on top of an X
 * connection. The path runs from direct3d_create9 through create_device to a back buffer whose
 * pixels are the memory of an X image; stretch_rect converts and scales a source surface into it,
 * and present puts it into the window. The device keeps back_buffer_, image_ and params_ in step,
 * replacing them together in make_back_buffer. Scenes serve as an order check: begin_scene and
 * end_scene must pair up before present. Failures are reported as result codes.
 */
#include "platform/d3d9/d3d9_device.h"

#include "platform/ximage/x_connection.h"
#include "platform/ximage/x_image.h"

extern "C" {
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
}

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// The FFmpeg layout of a surface format, and which memory region holds the
// U (first chroma) plane.
struct av_view {
  // AV_PIX_FMT_NONE, the default, marks a surface format that cannot be converted.
  AVPixelFormat format = AV_PIX_FMT_NONE;
  bool vu_order = false;
  int chroma_shift = 0;
};

// Single source of truth for convertible formats: check_device_format_conversion and stretch_rect
// both ask it, so what the first accepts the second can name.
av_view view_of(uint32_t format) {
  switch (format) {
    case d3dfmt_yv12: return {AV_PIX_FMT_YUV420P, true, 1};
    case d3dfmt_i420:
    case d3dfmt_iyuv: return {AV_PIX_FMT_YUV420P, false, 1};
    // Chroma is a quarter of the width and height here, hence shift 2; the 4:2:0 formats above
    // halve both.
    case d3dfmt_yvu9: return {AV_PIX_FMT_YUV410P, true, 2};
    case d3dfmt_yuy2: return {AV_PIX_FMT_YUYV422, false, 0};
    case d3dfmt_uyvy: return {AV_PIX_FMT_UYVY422, false, 0};
    // Direct3D names the channels from the highest bit down, while FFmpeg names them in memory
    // order, so on a little-endian machine X8R8G8B8 is BGR0.
    case d3dfmt_x8r8g8b8: return {AV_PIX_FMT_BGR0, false, 0};
    case d3dfmt_x8b8g8r8: return {AV_PIX_FMT_RGB0, false, 0};
    case d3dfmt_r8g8b8: return {AV_PIX_FMT_BGR24, false, 0};
    case d3dfmt_r5g6b5: return {AV_PIX_FMT_RGB565LE, false, 0};
    case d3dfmt_x1r5g5b5: return {AV_PIX_FMT_RGB555LE, false, 0};
    default: return {};
  }
}

d3d_rect whole(const d3d9_surface& s) { return {0, 0, s.width(), s.height()}; }

// Right and bottom are exclusive and may equal the surface size. Empty and reversed rectangles are
// refused as well, so callers can rely on a positive width and height.
bool inside(const d3d_rect& r, const d3d9_surface& s) {
  return r.left >= 0 && r.top >= 0 && r.right <= s.width() && r.bottom <= s.height() &&
         r.left < r.right && r.top < r.bottom;
}

}  // namespace

// ---- device ----

d3d_result d3d9_device::make_back_buffer(const d3d_present_parameters& params) {
  // A zero size is refused, not replaced by the window's size. An unknown format is accepted and
  // means X8R8G8B8, the one format a back buffer can have.
  if (params.back_buffer_width == 0 || params.back_buffer_height == 0) return d3derr_invalidcall;
  if (params.back_buffer_format != d3dfmt_x8r8g8b8 && params.back_buffer_format != d3dfmt_unknown)
    return d3derr_notavailable;
  const int w = static_cast<int>(params.back_buffer_width);
  const int h = static_cast<int>(params.back_buffer_height);
  std::shared_ptr<x_image> image(x_image::create(x_, w, h).release());
  if (!image) return d3derr_outofvideomemory;
  auto surface = d3d9_surface_ptr(new d3d9_surface());
  surface->format_ = d3dfmt_x8r8g8b8;
  surface->width_ = w;
  surface->height_ = h;
  surface->layout_.planes = 1;
  surface->layout_.pitch[0] = image->pitch();
  surface->layout_.rows[0] = h;
  surface->layout_.size = static_cast<size_t>(image->pitch()) * h;
  // The surface borrows these pixels; image_ keeps them alive, and drawing into the surface
  // changes the image directly.
  surface->bits_ = image->bits();  // a new image is clear
  // The members change after everything has succeeded, so an early return leaves the device's
  // current state alone.
  image_ = std::move(image);
  back_buffer_ = std::move(surface);
  params_ = params;
  return d3d_ok;
}

d3d_result d3d9_device::reset(d3d_present_parameters& params) {
  int w = 0, h = 0;
  // The window is checked before anything is released, so a lost device keeps its old back buffer.
  // A zero device_window means the one already in use.
  if (!x_ || x_->broken() || !x_window_size(*x_, params.device_window ? params.device_window
                                                                       : params_.device_window,
                                            w, h))
    return d3derr_devicelost;
  if (!params.device_window) params.device_window = params_.device_window;
  // Dropped before the image whose pixels it points to. If the rebuild then fails, the device has
  // no back buffer, and clear, stretch_rect and present return invalid-call until a later reset
  // succeeds.
  back_buffer_.reset();
  image_.reset();
  return make_back_buffer(params);
}

d3d_result d3d9_device::create_offscreen_plain_surface(unsigned width, unsigned height,
                                                       uint32_t format, int /*pool*/,
                                                       d3d9_surface_ptr& out) {
  // The layout function decides which formats and sizes are possible; on refusal `out` is not
  // touched. The memory pool makes no difference here.
  d3d_surface_layout layout;
  if (!d3d_layout_for(format, static_cast<int>(width), static_cast<int>(height), layout))
    return d3derr_invalidcall;
  auto surface = d3d9_surface_ptr(new d3d9_surface());
  surface->format_ = format;
  surface->width_ = static_cast<int>(width);
  surface->height_ = static_cast<int>(height);
  surface->layout_ = layout;
  out = std::move(surface);
  return d3d_ok;
}

d3d_result d3d9_device::get_back_buffer(unsigned swap_chain, unsigned index,
                                        d3d9_surface_ptr& out) {
  // There is one swap chain with one buffer, so index 0 of chain 0 is the sole valid request. The
  // caller receives shared ownership of the surface.
  if (swap_chain != 0 || index != 0 || !back_buffer_) return d3derr_invalidcall;
  out = back_buffer_;
  return d3d_ok;
}

// Accepted without effect, since drawing here consists of clears and scaled copies.
d3d_result d3d9_device::set_render_state(int, uint32_t) { return d3d_ok; }
d3d_result d3d9_device::set_sampler_state(unsigned sampler, int, uint32_t) {
  return sampler < 16 ? d3d_ok : d3derr_invalidcall;
}

d3d_result d3d9_device::set_viewport(const d3d_viewport& viewport) {
  if (viewport.width == 0 || viewport.height == 0) return d3derr_invalidcall;
  viewport_ = viewport;
  return d3d_ok;
}

d3d_result d3d9_device::begin_scene() {
  // Scenes do not nest: a second begin without an end is an error and leaves the first one open.
  if (in_scene_) return d3derr_invalidcall;
  in_scene_ = true;
  return d3d_ok;
}

d3d_result d3d9_device::end_scene() {
  if (!in_scene_) return d3derr_invalidcall;
  in_scene_ = false;
  return d3d_ok;
}

d3d_result d3d9_device::clear(uint32_t flags, uint32_t color) {
  if (!(flags & d3dclear_target) || !back_buffer_) return d3derr_invalidcall;
  const int w = back_buffer_->width(), h = back_buffer_->height();
  const int pitch = back_buffer_->layout().pitch[0];
  uint8_t* row = back_buffer_->bits();
  // Zero can wipe the whole buffer at once, row padding included. Other colours are filled row by
  // row and leave the padding as it was.
  if (color == 0) {
    std::memset(row, 0, static_cast<size_t>(pitch) * h);
    return d3d_ok;
  }
  for (int y = 0; y < h; ++y, row += pitch) {
    auto* px = reinterpret_cast<uint32_t*>(row);
    // The top byte is the unused X channel and is kept at zero: 0xFF102030 is stored as
    // 0x00102030.
    std::fill(px, px + w, color & 0x00FFFFFFu);
  }
  return d3d_ok;
}

d3d_result d3d9_device::stretch_rect(d3d9_surface& src, const d3d_rect* src_rect,
                                     d3d9_surface& dst, const d3d_rect* dst_rect, int filter) {
  // The back buffer is the sole destination, which is why the output format below can be fixed. A
  // locked surface may still be in use by its holder.
  if (&dst != back_buffer_.get() || src.locked() || dst.locked()) return d3derr_invalidcall;
  const d3d_rect s = src_rect ? *src_rect : whole(src);
  const d3d_rect d = dst_rect ? *dst_rect : whole(dst);
  if (!inside(s, src) || !inside(d, dst)) return d3derr_invalidcall;
  const av_view view = view_of(src.format());
  if (view.format == AV_PIX_FMT_NONE) return d3derr_invalidcall;

  const int sw = s.right - s.left, sh = s.bottom - s.top;
  const int dw = d.right - d.left, dh = d.bottom - d.top;
  const d3d_surface_layout& l = src.layout();
  const uint8_t* planes[4] = {};
  int strides[4] = {};
  // The source pixels come from one of three places: external planes the surface is showing, three
  // planes in its own memory, or one packed plane. Each branch moves the plane pointers to the
  // source rectangle's top left corner.
  if (src.shows_planes()) {
    // Chroma coordinates are scaled down with the plane: with shift 1, left 10 starts at chroma
    // column 5, and so does left 11.
    const int cx = s.left >> view.chroma_shift, cy = s.top >> view.chroma_shift;
    for (int i = 0; i < 3; ++i) {
      const int x = i ? cx : s.left, y = i ? cy : s.top;
      // These planes are taken in index order without the U and V swap applied to the surface's
      // own memory below.
      planes[i] = src.shown_[i] + static_cast<size_t>(y) * src.shown_strides_[i] + x;
      strides[i] = src.shown_strides_[i];
    }
  } else if (l.planes == 3) {
    const uint8_t* base = src.bits();
    // FFmpeg expects U in plane 1 and V in plane 2. YV12 stores V first, so its U is read from
    // region 2 and its V from region 1.
    const int u = view.vu_order ? 2 : 1, v = view.vu_order ? 1 : 2;
    const int cx = s.left >> view.chroma_shift, cy = s.top >> view.chroma_shift;
    planes[0] = base + static_cast<size_t>(s.top) * l.pitch[0] + s.left;
    planes[1] = base + l.offset[u] + static_cast<size_t>(cy) * l.pitch[u] + cx;
    planes[2] = base + l.offset[v] + static_cast<size_t>(cy) * l.pitch[v] + cx;
    strides[0] = l.pitch[0];
    strides[1] = l.pitch[u];
    strides[2] = l.pitch[v];
  } else {
    const uint8_t* base = src.bits();
    // The padded size counts unused bits. X1R5G5B5 has 15 used bits, which would divide to 1 byte;
    // padded it is 16 bits and 2 bytes. For YUY2, left 10 starts at byte 20.
    const int bytes = av_get_padded_bits_per_pixel(av_pix_fmt_desc_get(view.format)) / 8;
    planes[0] = base + static_cast<size_t>(s.top) * l.pitch[0] + s.left * bytes;
    strides[0] = l.pitch[0];
  }
  picture_scaler::target out;
  // The target describes the whole destination buffer and, separately, the rectangle inside it
  // that receives the picture.
  out.bits = dst.bits();
  out.stride = dst.layout().pitch[0];
  out.rows = dst.height();
  out.format = AV_PIX_FMT_BGR0;
  out.left = d.left;
  out.top = d.top;
  out.width = dw;
  out.height = dh;
  // Any filter other than linear passes false. The colour space and range come from the source
  // surface, so they must be set on it before the copy.
  if (!scaler_.scale(planes, strides, view.format, sw, sh, out, filter == d3dtexf_linear,
                     src.colorspace(), src.full_range()))
    return d3derr_invalidcall;
  return d3d_ok;
}

d3d_result d3d9_device::present(const d3d_rect* src_rect) {
  // Presenting inside an open scene is refused, so end_scene must come first.
  if (!image_ || !back_buffer_ || in_scene_) return d3derr_invalidcall;
  if (d3d9_switches().fail_present) return d3derr_devicelost;
  const d3d_rect r = src_rect ? *src_rect : whole(*back_buffer_);
  // The rectangle is passed as position and size: {10, 20, 110, 70} becomes 10, 20, 100, 50. A
  // failed put is reported as a lost device, the same code reset gives for an unusable window.
  if (!image_->put(params_.device_window, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0))
    return d3derr_devicelost;
  return d3d_ok;
}

// ---- Direct3D object ----

d3d_result d3d9::get_adapter_display_mode(unsigned adapter, d3d_display_mode& out) {
  // Besides a working connection this needs bgrx32(), because X8R8G8B8 is the format reported
  // below.
  if (adapter != 0 || !x_ || x_->broken() || !x_->bgrx32()) return d3derr_notavailable;
  out.width = static_cast<unsigned>(x_->screen_width());
  out.height = static_cast<unsigned>(x_->screen_height());
  // A fixed value, not measured from the screen; timing should not be derived from it.
  out.refresh_rate = 60;
  out.format = d3dfmt_x8r8g8b8;
  return d3d_ok;
}

d3d_result d3d9::get_device_caps(unsigned adapter, int device_type, d3d_caps& out) {
  if (adapter != 0 || device_type != d3ddevtype_hal || !x_ || x_->broken())
    return d3derr_notavailable;
  out.adapter = adapter;
  out.device_type = device_type;
  out.max_texture_width = out.max_texture_height = 8192;
  out.stretch_rect_linear = true;
  return d3d_ok;
}

d3d_result d3d9::check_device_format_conversion(unsigned adapter, int device_type,
                                                uint32_t source_format, uint32_t target_format) {
  if (adapter != 0 || device_type != d3ddevtype_hal) return d3derr_invalidcall;
  // X8R8G8B8 is the format stretch_rect writes, so no other target can be offered.
  if (target_format != d3dfmt_x8r8g8b8) return d3derr_notavailable;
  return view_of(source_format).format == AV_PIX_FMT_NONE ? d3derr_notavailable : d3d_ok;
}

d3d_result d3d9::create_device(unsigned adapter, int device_type, uint64_t window,
                               uint32_t /*behaviour_flags*/, d3d_present_parameters& params,
                               d3d9_device_ptr& out) {
  if (adapter != 0 || device_type != d3ddevtype_hal) return d3derr_invalidcall;
  // Written back into the caller's parameters, so the window actually used is visible there and is
  // stored with the device for present.
  if (!params.device_window) params.device_window = window;
  int w = 0, h = 0;
  if (!x_ || x_->broken() || !x_window_size(*x_, params.device_window, w, h))
    return d3derr_invalidcall;
  auto device = d3d9_device_ptr(new d3d9_device());
  device->x_ = x_;
  // The viewport starts at the window's size, while the back buffer takes its size from the
  // parameters; the two may differ.
  device->viewport_.width = static_cast<unsigned>(w);
  device->viewport_.height = static_cast<unsigned>(h);
  d3d_result r = device->make_back_buffer(params);
  // `out` is assigned after this check, so a failed creation leaves the caller's pointer
  // unchanged.
  if (d3d_failed(r)) return r;
  out = std::move(device);
  return d3d_ok;
}

d3d9_ptr direct3d_create9(unsigned sdk_version) {
  if (sdk_version != d3d_sdk_version || d3d9_switches().fail_create) return nullptr;
  std::shared_ptr<x_connection> x = x_draw_connection();
  // Without a drawing connection there is no Direct3D object at all; callers must handle null just
  // as for a wrong SDK version.
  if (!x) return nullptr;
  d3d9_ptr d(new d3d9());
  d->x_ = std::move(x);
  return d;
}

// ---- library ----

struct d3d9_library {
  d3d9_create_fn create = direct3d_create9;
};

d3d9_library* d3d9_load_library(const char* name) {
  // One static object serves all loads, so repeated loads return the same pointer and freeing has
  // nothing to release.
  static d3d9_library library;
  // The library name is compared without regard to case, as Windows does for file names; the
  // function name in d3d9_get_proc_address must match exactly.
  if (!name || strcasecmp(name, "d3d9.dll") != 0 || d3d9_switches().fail_load) return nullptr;
  return &library;
}

d3d9_create_fn d3d9_get_proc_address(d3d9_library* library, const char* name) {
  if (!library || !name || std::strcmp(name, "Direct3DCreate9") != 0) return nullptr;
  return library->create;
}

void d3d9_free_library(d3d9_library*) {}

// Returns the one shared set by reference. The fail_ switches are read at each call, so a change
// takes effect on the next load, creation or present.
d3d9_test_switches& d3d9_switches() {
  static d3d9_test_switches switches;
  return switches;
}

}  // namespace platform
