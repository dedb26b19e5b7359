#pragma once
// The "wingdi" video output, the fallback: swscale converts each picture into
// a 24-bit top-down bitmap the size of the window, letterboxed on black, and
// bit_blt copies the bitmap into the engine's video window.
#include "PlayCore/ffmpeg/output/video_out.h"
#include "platform/gdi/gdi.h"
#include "platform/scale/picture_scaler.h"

#include <memory>

namespace zorvi {

struct video_out_gdi_priv : video_geometry {
  platform::window_id window = 0;
  platform::device_context* memory_dc = nullptr;
  platform::gdi_bitmap* dib = nullptr;
  platform::gdi_bitmap* old_bitmap = nullptr;
  int dst_format = 0;  // AVPixelFormat of the bitmap: BGR24
  platform::bitmap_info_header bitmap_info;
  platform::picture_scaler scaler;
};

class video_out_gdi : public video_out {
 public:
  video_out_gdi();
  ~video_out_gdi() override;

  int flip_page() override;
  int preinit(platform::window_id window) override;
  int config(int width, int height, int d_width, int d_height) override;
  void uninit() override;
  int onsize() override;
  int render_frame(VideoPicture* picture) override;
  int query_format(int pixel_format) override;
  void set_aspect(float aspect) override;
  void dump(std::ostream& out) override;

  const video_out_gdi_priv& state() const { return *priv_; }

 private:
  int create_bitmap();
  void release_bitmap();

  std::unique_ptr<video_out_gdi_priv> priv_;
};

}  // namespace zorvi
