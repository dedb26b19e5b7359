/*
 * Draws pictures through Direct3D 9. preinit loads the library and reads the desktop mode,
 * query_format picks a surface format, and config builds the device, the back buffer and the
 * offscreen surface. render_frame then fills the offscreen surface, or lends it the picture's own
 * planes, and stretches it into the back buffer, which flip_page presents. query_format has to
 * accept a format before config, because the surface is created in the format it stored. A failed
 * present rebuilds everything from the Direct3D object up, while a resize only resets the device.
 * The methods share priv_ without a lock.
 */
#include "PlayCore/ffmpeg/output/video_out_d3d.h"
#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/core/engine_log.h"


extern "C" {
#include <libavutil/common.h>
#include <libavutil/imgutils.h>
}

#include <algorithm>
#include <cstring>

namespace zorvi {
namespace {

using namespace platform;

// Pairs an FFmpeg pixel format with the Direct3D surface format that carries it. swap is true when
// the surface stores the V plane ahead of the U plane.
struct format_row {
  AVPixelFormat av_format;
  uint32_t d3d_format;
  bool swap;
};

// First matching row wins.
const format_row format_table[] = {
    {AV_PIX_FMT_YUV420P, d3dfmt_yv12, true},      {AV_PIX_FMT_YUV420P, d3dfmt_i420, false},
    {AV_PIX_FMT_YUV420P, d3dfmt_iyuv, false},     {AV_PIX_FMT_YUV410P, d3dfmt_yvu9, true},
    {AV_PIX_FMT_YUYV422, d3dfmt_yuy2, false},     {AV_PIX_FMT_UYVY422, d3dfmt_uyvy, false},
    {AV_PIX_FMT_BGRA, d3dfmt_x8r8g8b8, false},    {AV_PIX_FMT_RGBA, d3dfmt_x8b8g8r8, false},
    {AV_PIX_FMT_BGR24, d3dfmt_r8g8b8, false},     {AV_PIX_FMT_RGB565LE, d3dfmt_r5g6b5, false},
    {AV_PIX_FMT_RGB555LE, d3dfmt_x1r5g5b5, false},
};

}  // namespace

video_out_d3d::video_out_d3d() : priv_(new video_out_d3d_priv()) {}

// In a destructor the virtual call resolves to this class's own uninit, and priv_ still exists
// because members are destroyed after the body.
video_out_d3d::~video_out_d3d() { uninit(); }

// Computes dst through the shared geometry, resets src to the whole configured picture, and flags
// the change so that the next render_frame clears what the old rectangle left in the back buffer.
void video_out_d3d::calc_display_rect() {
  video_out_d3d_priv& p = *priv_;
  p.video_geometry::calc_display_rect();
  p.src = video_rect{0, 0, p.src_width, p.src_height};
  p.rect_changed = 1;
}

// Each failure goes through uninit, which copes with a half-built state, so no library or Direct3D
// object is left behind. The device is not made here: it waits for config, when the picture size
// is known.
int video_out_d3d::preinit(platform::window_id window) {
  video_out_d3d_priv& p = *priv_;
  p.window = window;
  p.d3d9_module = d3d9_load_library("d3d9.dll");
  if (!p.d3d9_module) {
    ENGINE_LOG(log_debug | log_debug_channel, "<vo_direct3d>Unable to dynamically load d3d9.dll\n");
    uninit();
    return err_failed;
  }
  p.create_fn = d3d9_get_proc_address(p.d3d9_module, "Direct3DCreate9");
  if (!p.create_fn) {
    ENGINE_LOG(log_debug | log_debug_channel, "<vo_direct3d>Unable to find entry point of Direct3DCreate9\n");
    uninit();
    return err_failed;
  }
  p.d3d = p.create_fn(d3d_sdk_version);
  if (!p.d3d) {
    ENGINE_LOG(log_debug | log_debug_channel, "<vo_direct3d>Initializing Direct3D failed.\n");
    uninit();
    return err_failed;
  }
  d3d_display_mode mode;
  if (d3d_failed(p.d3d->get_adapter_display_mode(0, mode))) {
    ENGINE_LOG(log_debug | log_debug_channel, "<vo_direct3d>Reading display mode failed.\n");
    uninit();
    return err_failed;
  }
  // The desktop size is only a starting value; change_d3d_backbuffer replaces it with the window's
  // size once the window has an area. The format is what query_format tests conversions against.
  p.desktop_format = mode.format;
  p.backbuf_width = static_cast<int>(mode.width);
  p.backbuf_height = static_cast<int>(mode.height);
  ENGINE_LOG(log_debug | log_debug_channel, "<vo_direct3d>Setting backbuffer dimensions to (%dx%d).\n", p.backbuf_width,
              p.backbuf_height);
  // The capabilities are not used afterwards. The call only establishes that the adapter answers
  // for a hardware device, the type that is created later.
  d3d_caps caps;
  if (d3d_failed(p.d3d->get_device_caps(0, d3ddevtype_hal, caps))) {
    ENGINE_LOG(log_debug | log_debug_channel, "<vo_direct3d>Reading display capabilities failed.\n");
    uninit();
    return err_failed;
  }
  return 0;
}

// Accepting a format has a side effect: it is stored with its plane order for create_d3d_surfaces
// and draw_slice. A refusal leaves the earlier choice in place.
int video_out_d3d::query_format(int pixel_format) {
  video_out_d3d_priv& p = *priv_;
  const format_row* row = nullptr;
  for (const format_row& r : format_table)
    if (r.av_format == pixel_format) {
      row = &r;
      break;
    }
  if (!row) return 0;
  // The stretch into the back buffer also converts the colours, so the adapter must be able to
  // turn the surface format into the desktop's. Without a Direct3D object, as before preinit or
  // after uninit, the format is refused.
  if (!p.d3d || d3d_failed(p.d3d->check_device_format_conversion(0, d3ddevtype_hal,
                                                                 row->d3d_format,
                                                                 p.desktop_format))) {
    ENGINE_LOG(log_debug | log_debug_channel, "<vo_direct3d>Rejected image format: %d\n", pixel_format);
    return 0;
  }
  p.movie_format = row->d3d_format;
  p.movie_format_swap = row->swap;
  ENGINE_LOG(log_debug | log_debug_channel, "<vo_direct3d>Accepted image format: %d\n", pixel_format);
  return 1;
}

int video_out_d3d::config(int width, int height, int d_width, int d_height) {
  video_out_d3d_priv& p = *priv_;
  p.src_width = width;
  p.src_height = height;
  p.d_width = d_width;
  p.d_height = d_height;
  // The order matters: the rectangle is computed from the client size, and configure_d3d sizes the
  // back buffer and the viewport from it.
  p.read_client_size(p.window);
  calc_display_rect();
  return configure_d3d() ? 0 : err_failed;
}

// Unlocks while the surface still exists, then drops both surfaces. Direct3D 9 refuses to reset a
// device while default-pool surfaces or back buffer references are held, so this has to run before
// a reset. With nothing allocated it does nothing.
void video_out_d3d::destroy_d3d_surfaces() {
  video_out_d3d_priv& p = *priv_;
  if (p.locked_bits && p.offscreen) p.offscreen->unlock_rect();
  p.locked_bits = nullptr;
  p.locked_pitch = 0;
  p.offscreen.reset();
  p.backbuffer.reset();
}

// Builds the device, surfaces and viewport from the Direct3D object alone, for config and for the
// recovery in reconfigure_d3d. The display mode is read again because the desktop format may have
// changed since preinit.
bool video_out_d3d::configure_d3d() {
  video_out_d3d_priv& p = *priv_;
  ENGINE_LOG(log_debug | log_debug_channel, "<vo_direct3d>configure_d3d called.\n");
  destroy_d3d_surfaces();
  d3d_display_mode mode;
  if (!p.d3d || d3d_failed(p.d3d->get_adapter_display_mode(0, mode))) {
    ENGINE_LOG(log_debug | log_debug_channel, "<vo_direct3d>Reading adapter display mode failed.\n");
    return false;
  }
  p.desktop_format = mode.format;
  if (!change_d3d_backbuffer(backbuffer_action::create)) return false;
  d3d_viewport vp;
  // The clamp keeps a negative size from wrapping round to a huge unsigned value.
  vp.width = static_cast<unsigned>(std::max(p.vo_dwidth, 0));
  vp.height = static_cast<unsigned>(std::max(p.vo_dheight, 0));
  vp.min_z = 0.0f;
  vp.max_z = 1.0f;
  if (d3d_failed(p.device->set_viewport(vp))) {
    ENGINE_LOG(log_debug | log_debug_channel, "<vo_direct3d>Setting viewport failed.\n");
    return false;
  }
  ENGINE_LOG(log_debug | log_debug_channel, "configure_d3d: vo_dwidth %d, vo_dheight %d\n", p.vo_dwidth, p.vo_dheight);
  return true;
}

// With create a new device is made; with reset the present one is kept and only takes new
// parameters. Both ways the surfaces are released first and made again last, so true means that
// the device and both surfaces are ready. After false at least one surface is missing, and
// render_frame draws nothing until a later call succeeds.
bool video_out_d3d::change_d3d_backbuffer(backbuffer_action action) {
  video_out_d3d_priv& p = *priv_;
  destroy_d3d_surfaces();
  // The back buffer takes the window's size, down as well as up: a buffer
  // kept at its largest would hold a 2160p window's 33 MB of shared memory
  // for the rest of the play. A window without area (minimised) keeps it.
  if (p.vo_dwidth > 0 && p.vo_dheight > 0) {
    p.backbuf_width = p.vo_dwidth;
    p.backbuf_height = p.vo_dheight;
  }

  d3d_present_parameters pp;
  pp.back_buffer_width = static_cast<unsigned>(p.backbuf_width);
  pp.back_buffer_height = static_cast<unsigned>(p.backbuf_height);
  pp.back_buffer_format = p.desktop_format;
  pp.back_buffer_count = 1;
  pp.multisample_type = d3dmultisample_none;
  // The copy effect leaves the back buffer's contents intact after a present, which render_frame
  // relies on when it clears the bars only once. It is also the effect that lets flip_page pass a
  // source rectangle.
  pp.swap_effect = d3dswapeffect_copy;
  pp.device_window = p.window;
  pp.windowed = true;
  pp.enable_auto_depth_stencil = false;
  pp.flags = d3dpresentflag_video;
  // Present is tied to the display's refresh, so flip_page may wait for it: up to about 16.7 ms at
  // 60 Hz.
  pp.presentation_interval = d3dpresent_interval_one;

  if (action == backbuffer_action::create) {
    // The FPU flag keeps Direct3D from switching the calling thread's floating point unit to
    // single precision, which would cost other double arithmetic on that thread its accuracy.
    if (!p.d3d ||
        d3d_failed(p.d3d->create_device(
            0, d3ddevtype_hal, p.window,
            d3dcreate_software_vertexprocessing | d3dcreate_fpu_preserve, pp, p.device))) {
      ENGINE_LOG(log_debug | log_debug_channel, "<vo_direct3d>Creating Direct3D device failed.\n");
      return false;
    }
  } else {
    if (!p.device || d3d_failed(p.device->reset(pp))) {
      ENGINE_LOG(log_debug | log_debug_channel, "<vo_direct3d>Reseting Direct3D device failed.\n");
      return false;
    }
  }
  ENGINE_LOG(log_debug | log_debug_channel, "<vo_direct3d>New backbuffer (%dx%d), VO (%dx%d)\n", p.backbuf_width,
              p.backbuf_height, p.vo_dwidth, p.vo_dheight);
  return create_d3d_surfaces();
}

// Creates only what is missing, so a surface that exists is kept. The offscreen surface has the
// picture's size, not the window's, which leaves the scaling to the device. It lies in the default
// pool because StretchRect does not take a system memory surface.
bool video_out_d3d::create_d3d_surfaces() {
  video_out_d3d_priv& p = *priv_;
  ENGINE_LOG(log_debug | log_debug_channel, "<vo_direct3d>create_d3d_surfaces called.\n");
  if (!p.offscreen &&
      d3d_failed(p.device->create_offscreen_plain_surface(
          static_cast<unsigned>(p.src_width), static_cast<unsigned>(p.src_height),
          p.movie_format, d3dpool_default, p.offscreen))) {
    ENGINE_LOG(log_debug | log_debug_channel, "<vo_direct3d>Allocating offscreen surface failed.\n");
    return false;
  }
  if (!p.backbuffer && d3d_failed(p.device->get_back_buffer(0, 0, p.backbuffer))) {
    ENGINE_LOG(log_debug | log_debug_channel, "<vo_direct3d>Allocating backbuffer failed.\n");
    return false;
  }
  // A new or reset device starts from default states, so these are set each time the surfaces are
  // made.
  p.device->set_render_state(d3drs_srcblend, d3dblend_one);
  p.device->set_render_state(d3drs_destblend, d3dblend_invsrcalpha);
  p.device->set_render_state(d3drs_alphafunc, d3dcmp_greater);
  p.device->set_render_state(d3drs_alpharef, 0);
  p.device->set_render_state(d3drs_lighting, 0);
  p.device->set_sampler_state(0, d3dsamp_minfilter, d3dtexf_linear);
  p.device->set_sampler_state(0, d3dsamp_magfilter, d3dtexf_linear);
  return true;
}

// Copies a planar picture into the surface, locking it if no lock is held, and leaves the unlock
// to render_frame. In the surface the luma plane comes first and the two chroma planes follow it
// without a gap.
bool video_out_d3d::draw_slice(uint8_t* const planes[], const int strides[], int w, int h) {
  video_out_d3d_priv& p = *priv_;
  if (!p.locked_bits) {
    d3d_locked_rect lr;
    if (d3d_failed(p.offscreen->lock_rect(lr))) {
      ENGINE_LOG(log_debug | log_debug_channel, "<vo_direct3d>Surface lock failure.\n");
      return false;
    }
    p.locked_pitch = lr.pitch;
    p.locked_bits = lr.bits;
  }
  // 4:2:0 chroma is half wide and half high; YVU9's is a quarter each way.
  const int shift = p.movie_format == d3dfmt_yvu9 ? 2 : 1;
  // Cutting the copy to the configured size keeps a larger picture from writing past the surface.
  // A smaller one fills only the top left part.
  w = std::min(w, p.src_width);
  h = std::min(h, p.src_height);
  const int pitch = p.locked_pitch;
  const int chroma_pitch = pitch >> shift;
  // Odd sizes round up. With a shift of 1 a width of 855 gives 428 chroma samples, where a plain
  // shift would give 427 and lose the last column.
  const int chroma_w = AV_CEIL_RSHIFT(w, shift);
  const int chroma_h = AV_CEIL_RSHIFT(h, shift);
  // Counted from the surface's height, not the copied one, so that a shorter picture still puts
  // its chroma where the device looks for it.
  const int surface_chroma_rows = AV_CEIL_RSHIFT(p.src_height, shift);

  uint8_t* dst[3];
  dst[0] = p.locked_bits;
  // With a pitch of 1920 and 1080 rows the first chroma plane starts at byte 2073600. It takes 960
  // x 540 = 518400 bytes, so the second starts at 2592000.
  uint8_t* first = p.locked_bits + static_cast<size_t>(pitch) * p.src_height;
  uint8_t* second = first + static_cast<size_t>(chroma_pitch) * surface_chroma_rows;
  dst[1] = p.movie_format_swap ? second : first;  // where U goes
  dst[2] = p.movie_format_swap ? first : second;  // where V goes
  const int dst_stride[3] = {pitch, chroma_pitch, chroma_pitch};
  const int width[3] = {w, chroma_w, chroma_w};
  const int height[3] = {h, chroma_h, chroma_h};
  for (int i = 0; i < 3; ++i) {
    // A single copy is possible only when both strides agree and the rows carry no padding. A
    // plane 1918 samples wide in a pitch of 1920 goes row by row.
    if (strides[i] == dst_stride[i] && width[i] == dst_stride[i]) {
      std::memcpy(dst[i], planes[i], static_cast<size_t>(dst_stride[i]) * height[i]);
      continue;
    }
    for (int y = 0; y < height[i]; ++y)
      std::memcpy(dst[i] + static_cast<size_t>(y) * dst_stride[i],
                  planes[i] + static_cast<size_t>(y) * strides[i], width[i]);
  }
  return true;
}

// Returns 0 when there is nothing to draw, err_failed when a step fails, and 1 otherwise, which
// includes the case of a missing device or surface. The picture stays in the back buffer until
// flip_page presents it.
int video_out_d3d::render_frame(VideoPicture* picture) {
  video_out_d3d_priv& p = *priv_;
  if (!picture) return 0;
  if (p.take_picture_aspect(*picture)) calc_display_rect();
  if (p.dst.empty()) return 0;

  equalize(picture);
  uint8_t* const* planes = picture->adjusted ? picture->eq_data : picture->data;
  const int* strides = picture->adjusted ? picture->eq_linesize : picture->linesize;

  if (!p.device || !p.offscreen || !p.backbuffer) return 1;

  const bool planar = picture->format == AV_PIX_FMT_YUV420P || picture->format == AV_PIX_FMT_YUV410P;
  // A planar picture at least as large as the surface is stretched from its
  // own planes: the planar copy into the surface would be a whole extra pass
  // over the picture (3 MB at 1080p, 12 MB at 2160p) for the same pixels.
  const bool direct = planar && !p.locked_bits && picture->width >= p.src_width &&
                      picture->height >= p.src_height && p.offscreen->show_planes(planes, strides);
  // When show_planes declines, the picture is copied just like one smaller than the surface.
  if (planar && !direct) {
    if (!draw_slice(planes, strides, picture->width, picture->height)) return err_failed;
  } else if (!planar) {
    if (!p.locked_bits) {
      d3d_locked_rect lr;
      if (d3d_failed(p.offscreen->lock_rect(lr))) {
        ENGINE_LOG(log_debug | log_debug_channel, "<vo_direct3d>Surface lock failed.\n");
        return err_failed;
      }
      p.locked_pitch = lr.pitch;
      p.locked_bits = lr.bits;
    }
    // The row length is the smallest of what the visible width needs, the surface's pitch and the
    // picture's stride, so neither side is overrun. BGRA at 1920 pixels needs 7680 bytes. A
    // negative value, from an FFmpeg error or a negative stride, copies nothing.
    const int row_bytes =
        std::min({av_image_get_linesize(static_cast<AVPixelFormat>(picture->format),
                                        std::min(picture->width, p.src_width), 0),
                  p.locked_pitch, strides[0]});
    const int rows = std::min(picture->height, p.src_height);
    for (int y = 0; y < rows && row_bytes > 0; ++y)
      std::memcpy(p.locked_bits + static_cast<size_t>(y) * p.locked_pitch,
                  planes[0] + static_cast<size_t>(y) * strides[0], row_bytes);
  }

  // The direct path took no lock, so there is none to undo. After a copy the unlock must come
  // before the stretch, which cannot read a locked surface.
  if (!direct && d3d_failed(p.offscreen->unlock_rect())) {
    ENGINE_LOG(log_debug | log_debug_channel, "<vo_direct3d>Surface unlock failed.\n");
    return err_failed;
  }
  p.locked_bits = nullptr;
  // The picture's planes are the caller's: the surface lets go of them
  // whatever the stretch gives.
  struct planes_released {
    platform::d3d9_surface& s;
    ~planes_released() { s.release_planes(); }
  } released{*p.offscreen};
  if (d3d_failed(p.device->begin_scene())) {
    ENGINE_LOG(log_debug | log_debug_channel, "<vo_direct3d>BeginScene failed.\n");
    return err_failed;
  }
  // A moved or smaller rectangle would leave parts of the old picture around it, so the whole
  // target is cleared to black once. Later pictures cover the same rectangle and the bars stay as
  // they are.
  if (p.rect_changed) {
    p.device->clear(d3dclear_target, 0);
    p.rect_changed = 0;
  }
  const d3d_rect src{p.src.left, p.src.top, p.src.right, p.src.bottom};
  const d3d_rect dst{p.dst.left, p.dst.top, p.dst.right, p.dst.bottom};
  if (d3d_failed(p.device->stretch_rect(*p.offscreen, &src, *p.backbuffer, &dst,
                                        d3dtexf_linear))) {
    ENGINE_LOG(log_debug | log_debug_channel, "<vo_direct3d>Copying frame to the backbuffer failed.\n");
    // A scene that was begun has to be ended even after a failed stretch, or the next BeginScene
    // would fail.
    p.device->end_scene();
    return err_failed;
  }
  if (d3d_failed(p.device->end_scene())) {
    ENGINE_LOG(log_debug | log_debug_channel, "<vo_direct3d>EndScene failed.\n");
    return err_failed;
  }
  return 1;
}

// Returns 0 when the present succeeded, 1 when it failed but the device could be rebuilt, and
// err_failed when the rebuild failed too. After a 1 the back buffer is new, so the picture has to
// be rendered again to be seen. present_failures counts failures in a row: a rebuild does not
// reset it, only a successful present does.
int video_out_d3d::flip_page() {
  video_out_d3d_priv& p = *priv_;
  d3d_result hr = 0;
  if (p.device) {
    const d3d_rect r{0, 0, p.vo_dwidth, p.vo_dheight};
    hr = p.device->present(&r);
    if (!d3d_failed(hr)) {
      p.present_state = 0;
      p.present_failures = 0;
      return 0;
    }
  }
  p.present_failures += 1;
  p.present_state = -1;
  ENGINE_LOG(log_debug | log_debug_channel, "<vo_direct3d>Trying to reinitialize uncooperative video adapter. hr = 0x%08x\n",
              static_cast<unsigned>(hr));
  if (!reconfigure_d3d()) {
    ENGINE_LOG(log_debug | log_debug_channel, "<vo_direct3d>Reinitialization failed.\n");
    return err_failed;
  }
  ENGINE_LOG(log_debug | log_debug_channel, "<vo_direct3d>Video adapter reinitialized.\n");
  return 1;
}

// Releases each object before the one it was made from: surfaces, device, Direct3D object. The
// library stays loaded, so the entry point found by preinit remains valid. If no new Direct3D
// object comes back, configure_d3d returns false.
bool video_out_d3d::reconfigure_d3d() {
  video_out_d3d_priv& p = *priv_;
  ENGINE_LOG(log_debug | log_debug_channel, "<vo_direct3d>reconfigure_d3d called.\n");
  destroy_d3d_surfaces();
  p.device.reset();
  p.d3d.reset();
  if (p.create_fn) p.d3d = p.create_fn(d3d_sdk_version);
  if (!p.d3d) ENGINE_LOG(log_debug | log_debug_channel, "<vo_direct3d>Initializing Direct3D failed.\n");
  return configure_d3d();
}

int video_out_d3d::onsize() {
  video_out_d3d_priv& p = *priv_;
  if (!p.read_client_size(p.window)) return 0;
  calc_display_rect();
  const int w = p.vo_dwidth, h = p.vo_dheight;
  // A window without area keeps its back buffer. One that goes from 800x600 to minimised and back
  // to 800x600 therefore needs no reset, only the viewport below.
  if ((p.backbuf_width != w || p.backbuf_height != h) && w > 0 && h > 0) {
    if (!change_d3d_backbuffer(backbuffer_action::reset)) return 0;
  }
  if (!p.device) return err_refused;
  d3d_viewport vp;
  vp.width = static_cast<unsigned>(w);
  vp.height = static_cast<unsigned>(h);
  if (d3d_failed(p.device->set_viewport(vp)))
    ENGINE_LOG(log_debug | log_debug_channel, "<vo_direct3d>Setting viewport failed.\n");
  return 0;
}

// Releases in the reverse order of creation, with the library last because the code of the other
// objects lives in it. The pointers are cleared, so a second call, such as the destructor's, finds
// nothing to do.
void video_out_d3d::uninit() {
  video_out_d3d_priv& p = *priv_;
  destroy_d3d_surfaces();
  p.device.reset();
  if (p.d3d) {
    ENGINE_LOG(log_debug | log_debug_channel, "<vo_direct3d>Stopping Direct3D.\n");
    p.d3d.reset();
  }
  if (p.d3d9_module) d3d9_free_library(p.d3d9_module);
  p.d3d9_module = nullptr;
  p.create_fn = nullptr;
}

// Only records the value. The next render_frame takes it up through take_picture_aspect and
// computes the rectangle again.
void video_out_d3d::set_aspect(float aspect) {
  priv_->aspect = aspect;
  priv_->aspect_changed = 1;
}

// The three sizes are the back buffer, the configured picture and the window's client area, in
// that order.
void video_out_d3d::dump(std::ostream& out) {
  if (priv_) {
    out << "\tcbb " << priv_->backbuf_width << "x" << priv_->backbuf_height << "\n";
    out << "\tsfs " << priv_->src_width << "x" << priv_->src_height << "\n";
    out << "\tdfs " << priv_->vo_dwidth << "x" << priv_->vo_dheight << "\n";
  }
  out << "\tbn " << brightness << " ct " << contrast << " sn " << saturation << "\n";
}

}  // namespace zorvi
