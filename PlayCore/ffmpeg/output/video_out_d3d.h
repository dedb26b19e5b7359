#pragma once
// The "direct3d" video output: each picture goes into an offscreen surface in
// its own format, the device converts and stretches it into the back buffer
// with linear filtering, and Present shows it in the engine's video window.
#include "PlayCore/ffmpeg/output/video_out.h"
#include "platform/d3d9/d3d9_device.h"

#include <memory>

namespace zorvi {

// Besides the geometry: dst is the destination in the back buffer.
struct video_out_d3d_priv : video_geometry {
  platform::window_id window = 0;
  video_rect src;  // source in the offscreen surface
  uint32_t movie_format = 0;
  bool movie_format_swap = false;  // chroma planes in V, U order
  uint32_t desktop_format = 0;
  int locked_pitch = 0;
  uint8_t* locked_bits = nullptr;
  platform::d3d9_library* d3d9_module = nullptr;
  platform::d3d9_create_fn create_fn = nullptr;
  platform::d3d9_ptr d3d;
  platform::d3d9_device_ptr device;
  platform::d3d9_surface_ptr offscreen;
  platform::d3d9_surface_ptr backbuffer;
  int backbuf_width = 0;
  int backbuf_height = 0;
  int present_state = 0;
  int present_failures = 0;
  int rect_changed = 0;
};

class video_out_d3d : public video_out {
 public:
  video_out_d3d();
  ~video_out_d3d() override;

  int flip_page() override;
  int preinit(platform::window_id window) override;
  int config(int width, int height, int d_width, int d_height) override;
  void uninit() override;
  int onsize() override;
  int render_frame(VideoPicture* picture) override;
  int query_format(int pixel_format) override;
  void set_aspect(float aspect) override;
  void dump(std::ostream& out) override;

  const video_out_d3d_priv& state() const { return *priv_; }

 private:
  void calc_display_rect();
  bool configure_d3d();
  bool reconfigure_d3d();
  enum class backbuffer_action { create, reset };
  bool change_d3d_backbuffer(backbuffer_action action);
  bool create_d3d_surfaces();
  void destroy_d3d_surfaces();
  bool draw_slice(uint8_t* const planes[], const int strides[], int w, int h);

  std::unique_ptr<video_out_d3d_priv> priv_;
};

}  // namespace zorvi
