#pragma once
// The video output interface the video render thread draws through, with
// the contrast, brightness and saturation equaliser every output shares.
#include "PlayCore/ffmpeg/core/plane_lut.h"
#include "PlayCore/ffmpeg/output/video_picture.h"
#include "platform/window/message.h"

#include <cstdint>
#include <memory>
#include <ostream>

namespace zorvi {

// The equaliser's tables for the luma plane and the two chroma planes, and
// the overall values they were built from.
struct video_equalizer {
  struct plane {
    plane_lut lut;
    bool adjust = false;  // false: the plane is left unchanged
  };
  plane planes[3];
  double contrast = 1.0;
  double brightness = 0.0;
  double saturation = 1.0;
  double gamma = 1.0;
  double gamma_weight = 1.0;
  double rgamma = 1.0;
  double ggamma = 1.0;
  double bgamma = 1.0;
};

class video_out {
 public:
  video_out();
  virtual ~video_out();
  video_out(const video_out&) = delete;
  video_out& operator=(const video_out&) = delete;

  // Shows the picture last rendered.
  virtual int flip_page() = 0;
  // Binds to the engine's video window and opens the device.
  virtual int preinit(platform::window_id window) = 0;
  // Prepares for pictures of width x height; the two further values are the
  // aspect pair that scales the display aspect when both are positive.
  virtual int config(int width, int height, int d_width, int d_height) = 0;
  virtual void uninit() = 0;
  // Follows a change of the window's client size.
  virtual int onsize() = 0;
  virtual int render_frame(VideoPicture* picture) = 0;
  // Non-zero when the output can show that FFmpeg pixel format.
  virtual int query_format(int pixel_format) = 0;
  virtual void set_aspect(float aspect) = 0;
  virtual void dump(std::ostream& out) = 0;

  // Values from -100 to 100 (clamped); 0 leaves the picture as it is.
  void set_contrast(int v);
  void set_brightness(int v);
  void set_saturation(int v);
  // Adjusts a private copy of the picture's planes for the current values.
  void equalize(VideoPicture* picture);

  int contrast = 0;
  int brightness = 0;
  int saturation = 0;
  int eq_enabled = -1;  // -1 undecided, 0 the format allows no adjustment, 1 adjust
  std::unique_ptr<video_equalizer> eq;
};

// "direct3d" or "wingdi"; null for any other name.
std::unique_ptr<video_out> create_video_out(const char* name);
// The names the play context tries, in order.
constexpr const char* default_video_out_names = "direct3d wingdi";

// Where a picture goes in the window (left, top, right, bottom).
struct video_rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
};

// What both outputs keep of the picture, the window and the aspect, and the
// destination rectangle computed from them.
struct video_geometry {
  video_rect dst;
  int src_width = 0;  // picture size from config
  int src_height = 0;
  int vo_dwidth = 0;  // window client size
  int vo_dheight = 0;
  float aspect = -1.0f;  // -1: the picture's width / height
  int aspect_changed = 0;
  int d_width = 0;  // aspect pair: the picture's sample aspect ratio
  int d_height = 0;

  void calc_display_rect();
  // Takes a pending aspect and the picture's sample aspect ratio; true when
  // the rectangle must be computed again.
  bool take_picture_aspect(const VideoPicture& picture);
  // Reads the window's client size into vo_dwidth, vo_dheight (0 x 0 when the
  // window is gone); true when it changed.
  bool read_client_size(platform::window_id window);
};

// The display rectangle of both outputs: the aspect (or width / height when
// it is -1), scaled by d_width / d_height when both are positive, fitted and
// centred in a window of win_width x win_height.
video_rect video_display_rect(float aspect, int src_width, int src_height, int d_width,
                              int d_height, int win_width, int win_height);

}  // namespace zorvi
