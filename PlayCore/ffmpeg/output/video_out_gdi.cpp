/*
 * Draws pictures with plain GDI. preinit makes a memory device context, config and onsize give it
 * a bitmap of the window's size, render_frame scales the picture into that bitmap, and flip_page
 * copies it to the window. preinit must come first, since the bitmap is selected into its context.
 */
#include "PlayCore/ffmpeg/output/video_out_gdi.h"
#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/core/engine_log.h"

#include "commons/log_manager.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <algorithm>
#include <cstring>

namespace zorvi {

using namespace platform;

video_out_gdi::video_out_gdi() : priv_(new video_out_gdi_priv()) {}

video_out_gdi::~video_out_gdi() { uninit(); }

int video_out_gdi::preinit(platform::window_id window) {
  video_out_gdi_priv& p = *priv_;
  p.window = window;
  // The window's context only serves as the model for the memory one, so it is released at once.
  device_context* dc = get_dc(window);
  p.memory_dc = create_compatible_dc(dc);
  if (dc) release_dc(window, dc);
  if (!p.memory_dc) {
    ENGINE_LOG(log_error, "<vo_wingdi>CreateCompatibleDC failed.\n");
    uninit();
    return err_failed;
  }
  return 0;
}

// Any format is accepted here; one that the scaler cannot convert shows up as a failure of
// render_frame.
int video_out_gdi::query_format(int) { return 1; }

int video_out_gdi::config(int width, int height, int d_width, int d_height) {
  video_out_gdi_priv& p = *priv_;
  p.src_width = width;
  p.src_height = height;
  p.d_width = d_width;
  p.d_height = d_height;
  p.read_client_size(p.window);
  p.calc_display_rect();
  // The result is not passed on: without a bitmap render_frame returns early and draws nothing.
  create_bitmap();
  return 0;
}

int video_out_gdi::onsize() {
  video_out_gdi_priv& p = *priv_;
  if (!p.read_client_size(p.window)) return 0;
  p.calc_display_rect();
  create_bitmap();
  return 0;
}

void video_out_gdi::release_bitmap() {
  video_out_gdi_priv& p = *priv_;
  if (!p.dib) return;
  // GDI does not delete a bitmap that is still selected into a context, so the original one is put
  // back first.
  select_object(p.memory_dc, p.old_bitmap);
  delete_object(p.dib);
  p.dib = nullptr;
  p.old_bitmap = nullptr;
}

int video_out_gdi::create_bitmap() {
  video_out_gdi_priv& p = *priv_;
  release_bitmap();
  p.dst_format = AV_PIX_FMT_BGR24;
  p.bitmap_info = bitmap_info_header();
  p.bitmap_info.width = p.vo_dwidth;
  // A negative height makes the rows run from the top down, the order in which the scaler writes
  // them.
  p.bitmap_info.height = -p.vo_dheight;
  p.bitmap_info.planes = 1;
  // GDI pads the rows to four bytes: 854 pixels take 2562 bytes but occupy 2564. That is why
  // render_frame steps by width_bytes.
  p.bitmap_info.bit_count = 24;
  p.bitmap_info.compression = bi_rgb;
  uint8_t* bits = nullptr;
  p.dib = create_dib_section(p.memory_dc, p.bitmap_info, dib_rgb_colors, &bits);
  if (!p.dib) {
    ENGINE_LOG(log_error, "<vo_wingdi>CreateDIBSection failed: %d,%d.\n",
                 p.bitmap_info.width, p.bitmap_info.height);
    return err_failed;
  }
  p.old_bitmap = select_object(p.memory_dc, p.dib);
  return 0;
}

int video_out_gdi::render_frame(VideoPicture* picture) {
  video_out_gdi_priv& p = *priv_;
  if (!picture) return 0;
  if (p.take_picture_aspect(*picture)) p.calc_display_rect();
  const int dst_w = p.dst.right - p.dst.left;
  const int dst_h = p.dst.bottom - p.dst.top;
  if (dst_w <= 0 || dst_h <= 0) return 0;

  equalize(picture);
  uint8_t* const* planes = picture->adjusted ? picture->eq_data : picture->data;
  const int* strides = picture->adjusted ? picture->eq_linesize : picture->linesize;

  bitmap_desc bm;
  // The bitmap may be missing after a failed creation. One smaller than the rectangle would be
  // written past its end.
  if (!p.dib || !get_object(p.dib, bm) || bm.width < p.dst.right || bm.height < p.dst.bottom)
    return 0;
  // Blackens the whole bitmap, since the scaler only fills the display rectangle and the bars
  // would keep old pixels.
  std::memset(bm.bits, 0, static_cast<size_t>(bm.width_bytes) * bm.height);
  platform::picture_scaler::target out;
  out.bits = bm.bits;
  out.stride = bm.width_bytes;
  out.rows = bm.height;
  out.format = static_cast<AVPixelFormat>(p.dst_format);
  out.left = p.dst.left;
  out.top = p.dst.top;
  out.width = dst_w;
  out.height = dst_h;
  // Scaled from the picture's own size, which the render thread keeps equal to
  // the configured one; a stray picture of another size cannot over-read.
  if (!p.scaler.scale(planes, strides, static_cast<AVPixelFormat>(picture->format),
                      picture->width, picture->height, out, true, AVCOL_SPC_UNSPECIFIED, false))
    return err_failed;
  return 0;
}

int video_out_gdi::flip_page() {
  video_out_gdi_priv& p = *priv_;
  device_context* dc = get_dc(p.window);
  if (!dc) return 0;
  bit_blt(dc, 0, 0, p.vo_dwidth, p.vo_dheight, p.memory_dc, 0, 0, srccopy);
  release_dc(p.window, dc);
  return 0;
}

void video_out_gdi::uninit() {
  video_out_gdi_priv& p = *priv_;
  // The bitmap goes first, because releasing it still needs the memory context.
  release_bitmap();
  if (p.memory_dc) {
    delete_dc(p.memory_dc);
    p.memory_dc = nullptr;
  }
}

void video_out_gdi::set_aspect(float aspect) {
  priv_->aspect = aspect;
  priv_->aspect_changed = 1;
}

void video_out_gdi::dump(std::ostream& out) {
  if (priv_) {
    out << "\tsfs " << priv_->src_width << "x" << priv_->src_height << "\n";
    out << "\tdfs " << priv_->vo_dwidth << "x" << priv_->vo_dheight << "\n";
  }
  out << "\tbn " << brightness << " ct " << contrast << " sn " << saturation << "\n";
}

}  // namespace zorvi
