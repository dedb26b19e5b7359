#pragma once
// The software Direct3D 9 object and device (stand for IDirect3D9 and
// IDirect3DDevice9): surfaces in client memory, StretchRect by swscale into a
// B, G, R, X back buffer, and Present into the device window over X.
#include "platform/d3d9/d3d9_surface.h"
#include "platform/d3d9/d3d9_types.h"
#include "platform/scale/picture_scaler.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace platform {

class x_connection;

class d3d9_device {
 public:
  ~d3d9_device() = default;
  d3d9_device(const d3d9_device&) = delete;
  d3d9_device& operator=(const d3d9_device&) = delete;

  d3d_result reset(d3d_present_parameters& params);
  d3d_result create_offscreen_plain_surface(unsigned width, unsigned height, uint32_t format,
                                            int pool, d3d9_surface_ptr& out);
  d3d_result get_back_buffer(unsigned swap_chain, unsigned index, d3d9_surface_ptr& out);
  // Render and sampler states are recorded; the software device has no pipeline.
  d3d_result set_render_state(int state, uint32_t value);
  d3d_result set_sampler_state(unsigned sampler, int type, uint32_t value);
  d3d_result set_viewport(const d3d_viewport& viewport);
  d3d_result begin_scene();
  d3d_result end_scene();
  // Fills the whole back buffer with the colour (0x00RRGGBB).
  d3d_result clear(uint32_t flags, uint32_t color);
  // Converts and stretches a region of an offscreen surface into a region of
  // the back buffer (bilinear for d3dtexf_linear); null rectangles mean whole.
  d3d_result stretch_rect(d3d9_surface& src, const d3d_rect* src_rect, d3d9_surface& dst,
                          const d3d_rect* dst_rect, int filter);
  // Shows the region of the back buffer at the top left of the window.
  d3d_result present(const d3d_rect* src_rect);

  const d3d_present_parameters& parameters() const { return params_; }
  const d3d_viewport& viewport() const { return viewport_; }

 private:
  friend class d3d9;
  d3d9_device() = default;
  d3d_result make_back_buffer(const d3d_present_parameters& params);

  std::shared_ptr<x_connection> x_;
  d3d_present_parameters params_;
  d3d_viewport viewport_;
  std::shared_ptr<x_image> image_;
  d3d9_surface_ptr back_buffer_;
  bool in_scene_ = false;
  picture_scaler scaler_;
};

using d3d9_device_ptr = std::shared_ptr<d3d9_device>;

class d3d9 {
 public:
  d3d_result get_adapter_display_mode(unsigned adapter, d3d_display_mode& out);
  d3d_result get_device_caps(unsigned adapter, int device_type, d3d_caps& out);
  // Succeeds for exactly the formats the device keeps in offscreen surfaces,
  // converted into the display's X8R8G8B8.
  d3d_result check_device_format_conversion(unsigned adapter, int device_type,
                                            uint32_t source_format, uint32_t target_format);
  d3d_result create_device(unsigned adapter, int device_type, uint64_t window,
                           uint32_t behaviour_flags, d3d_present_parameters& params,
                           d3d9_device_ptr& out);

 private:
  friend std::shared_ptr<d3d9> direct3d_create9(unsigned sdk_version);
  d3d9() = default;
  std::shared_ptr<x_connection> x_;
};

using d3d9_ptr = std::shared_ptr<d3d9>;

// Direct3DCreate9: null when the version is not 32 or no display answers.
d3d9_ptr direct3d_create9(unsigned sdk_version);

// The run-time library that exports Direct3DCreate9 (stands for "d3d9.dll").
using d3d9_create_fn = d3d9_ptr (*)(unsigned sdk_version);
struct d3d9_library;
// Null unless the name is "d3d9.dll" (letter case ignored).
d3d9_library* d3d9_load_library(const char* name);
// Null unless the name is "Direct3DCreate9".
d3d9_create_fn d3d9_get_proc_address(d3d9_library* library, const char* name);
void d3d9_free_library(d3d9_library* library);

// Failure switches for tests.
struct d3d9_test_switches {
  std::atomic<bool> fail_load{false};
  std::atomic<bool> fail_create{false};
  std::atomic<bool> fail_present{false};
};
d3d9_test_switches& d3d9_switches();

}  // namespace platform
