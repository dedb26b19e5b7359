/*
 * Adjusts picture colours on the processor and works out where the picture goes in the window. The
 * setters turn values of -100 to 100 into lookup parameters per plane, and equalize() applies them
 * to a copy kept with the picture, leaving the decoded data untouched. For the geometry,
 * take_picture_aspect() and read_client_size() store new inputs and report whether they changed;
 * calc_display_rect() must run afterwards for dst to follow.
 */
#include "PlayCore/ffmpeg/output/video_out.h"

#include "platform/window/window.h"

extern "C" {
#include <libavutil/common.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>

namespace zorvi {
namespace {

bool planar_yuv_or_gray(int format) {
  switch (format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUV410P:
    case AV_PIX_FMT_YUV411P:
    case AV_PIX_FMT_GRAY8:
      return true;
    default:
      return false;
  }
}

// Exact comparison works because the neutral setting 0 yields exactly 1.0 or 0.0. A neutral plane
// skips the lookup.
void decide_adjust(video_equalizer::plane& p) {
  p.adjust = !(p.lut.contrast == 1.0 && p.lut.brightness == 0.0 && p.lut.gamma == 1.0);
}

}  // namespace

video_out::video_out() : eq(new video_equalizer()) {}

video_out::~video_out() = default;

// Maps -100..100 to a factor of 0 to 2, so 50 gives 1.5. Clearing valid marks the plane's table as
// out of date.
void video_out::set_contrast(int v) {
  contrast = std::clamp(v, -100, 100);
  eq->contrast = (contrast + 100) / 100.0;
  eq->planes[0].lut.contrast = eq->contrast;
  eq->planes[0].lut.valid = 0;
  decide_adjust(eq->planes[0]);
}

void video_out::set_brightness(int v) {
  brightness = std::clamp(v, -100, 100);
  eq->brightness = brightness / 100.0;
  eq->planes[0].lut.brightness = eq->brightness;
  eq->planes[0].lut.valid = 0;
  decide_adjust(eq->planes[0]);
}

void video_out::set_saturation(int v) {
  saturation = std::clamp(v, -100, 100);
  eq->saturation = (saturation + 100) / 100.0;
  // Saturation is contrast applied to the two chroma planes; plane 0 is luma.
  for (int i = 1; i < 3; ++i) {
    eq->planes[i].lut.contrast = eq->saturation;
    eq->planes[i].lut.valid = 0;
    decide_adjust(eq->planes[i]);
  }
}

void video_out::equalize(VideoPicture* picture) {
  if (!picture) return;
  // -1 means undecided; the first picture settles it for this output.
  if (eq_enabled == -1) eq_enabled = planar_yuv_or_gray(picture->format) ? 1 : 0;
  if (eq_enabled == 0) return;
  // A picture shown again with unchanged settings keeps its adjusted copy.
  if (picture->adjusted && picture->eq_contrast == contrast &&
      picture->eq_brightness == brightness && picture->eq_saturation == saturation)
    return;
  // Clearing the mark is enough; an allocated copy stays with the picture for later use.
  if (contrast == 0 && brightness == 0 && saturation == 0) {
    picture->adjusted = 0;
    return;
  }
  // The output decided on the first picture; a later picture of another
  // format is shown as it is rather than read with the wrong plane layout.
  if (!planar_yuv_or_gray(picture->format) || !picture->data[0]) return;
  const auto format = static_cast<AVPixelFormat>(picture->format);
  if (!picture->eq_data[0] &&
      av_image_alloc(picture->eq_data, picture->eq_linesize, picture->width, picture->height,
                     format, 1) < 0)
    return;
  // All planes are copied first, so those skipped below still hold the right content.
  av_image_copy(picture->eq_data, picture->eq_linesize,
                const_cast<const uint8_t**>(picture->data), picture->linesize, format,
                picture->width, picture->height);
  int shift_x = 0, shift_y = 0;
  if (av_pix_fmt_get_chroma_sub_sample(format, &shift_x, &shift_y) == 0) {
    for (int i = 0; i < 3; ++i) {
      // Chroma sizes round up: with 4:2:0 a width of 1919 gives 960. Grey pictures have no planes
      // 1 and 2, which the null checks pass over.
      const int w = i ? AV_CEIL_RSHIFT(picture->width, shift_x) : picture->width;
      const int h = i ? AV_CEIL_RSHIFT(picture->height, shift_y) : picture->height;
      video_equalizer::plane& p = eq->planes[i];
      if (p.adjust && picture->eq_data[i] && picture->data[i])
        apply_plane_lut(p.lut, picture->eq_data[i], picture->data[i], w, h,
                        picture->eq_linesize[i], picture->linesize[i]);
    }
  }
  picture->adjusted = 1;
  picture->eq_contrast = contrast;
  picture->eq_brightness = brightness;
  picture->eq_saturation = saturation;
}

void video_geometry::calc_display_rect() {
  dst = video_display_rect(aspect, src_width, src_height, d_width, d_height, vo_dwidth,
                           vo_dheight);
}

// aspect_changed is consumed here, so a change requested from outside is reported once.
bool video_geometry::take_picture_aspect(const VideoPicture& picture) {
  bool changed = aspect_changed != 0;
  aspect_changed = 0;
  // The sample aspect ratio scales the display aspect; a change takes effect
  // with the picture that brings it.
  if (picture.sar_num != d_width || picture.sar_den != d_height) {
    d_width = picture.sar_num;
    d_height = picture.sar_den;
    changed = true;
  }
  return changed;
}

bool video_geometry::read_client_size(platform::window_id window) {
  platform::window_rect r;
  if (!platform::get_client_rect(window, r)) r = platform::window_rect();
  const int w = r.right - r.left, h = r.bottom - r.top;
  const bool changed = w != vo_dwidth || h != vo_dheight;
  vo_dwidth = w;
  vo_dheight = h;
  return changed;
}

// An aspect of -1 means the source's own proportions. 1920x1080 with square pixels in a 1280x1024
// window gives height 720, top 152 and bottom 872.
video_rect video_display_rect(float aspect, int src_width, int src_height, int d_width,
                              int d_height, int win_width, int win_height) {
  float a = aspect;
  if (aspect == -1.0f)
    a = src_height > 0 ? static_cast<float>(src_width) / static_cast<float>(src_height) : 0.0f;
  // A ratio with a zero or negative part counts as unknown and leaves the aspect unscaled.
  if (d_width > 0 && d_height > 0) a = static_cast<float>(d_width) * a / static_cast<float>(d_height);
  video_rect r;
  if (!(a > 0.0f) || !std::isfinite(a)) {
    // No usable aspect: fill the window.
    r.right = win_width;
    r.bottom = win_height;
    return r;
  }
  const int W = win_width, H = win_height;
  // A window narrower than the picture's shape gets bars above and below, otherwise at the sides.
  // The min keeps rounding from exceeding the window.
  if (static_cast<float>(W) < static_cast<float>(H) * a) {
    const int h = std::min(H, static_cast<int>(static_cast<float>(W) / a + 0.5f));
    r.left = 0;
    r.right = W;
    r.top = (H - h) / 2;
    r.bottom = r.top + h;
  } else {
    const int w = std::min(W, static_cast<int>(static_cast<float>(H) * a + 0.5f));
    r.left = (W - w) / 2;
    r.right = r.left + w;
    r.top = 0;
    r.bottom = H;
  }
  return r;
}

}  // namespace zorvi
