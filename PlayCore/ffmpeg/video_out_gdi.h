#pragma once
// The "wingdi" video output, the fallback: swscale converts each picture into
// a 24-bit top-down bitmap the size of the window, letterboxed on black, and
// bit_blt copies the bitmap into the engine's video window.
#include "PlayCore/ffmpeg/video_out.h"
#include "platform/gdi/gdi.h"

#include <memory>

struct SwsContext;

namespace zorvi {

struct video_out_gdi_priv {
  uint64_t window = 0;
  video_rect dst;
  int src_width = 0;
  int src_height = 0;
  int vo_dwidth = 0;
  int vo_dheight = 0;
  float aspect = -1.0f;
  int aspect_changed = 0;
  int d_width = 0;
  int d_height = 0;
  platform::device_context* memory_dc = nullptr;
  platform::gdi_bitmap* dib = nullptr;
  platform::gdi_bitmap* old_bitmap = nullptr;
  int dst_format = 0;  // AVPixelFormat of the bitmap: BGR24
  platform::bitmap_info_header bitmap_info;
  SwsContext* sws = nullptr;
};

class video_out_gdi : public video_out {
 public:
  video_out_gdi();
  ~video_out_gdi() override;

  int flip_page() override;
  int preinit(uint64_t window) override;
  int config(int width, int height, int d_width, int d_height) override;
  void uninit() override;
  int onsize() override;
  int render_frame(VideoPicture* picture) override;
  int query_format(int pixel_format) override;
  void set_aspect(float aspect) override;
  void dump(std::ostream& out) override;

  const video_out_gdi_priv& state() const { return *priv_; }

 private:
  void calc_display_rect();
  int create_bitmap();
  void read_client_size();

  std::unique_ptr<video_out_gdi_priv> priv_;
};

}  // namespace zorvi
