/*
 * Gives the device, its surfaces and their callers a shared set of constants and plain records,
 * with no state of its own. Results are signed, so a failure is known by being negative. A format
 * is either a small number or four packed characters, both held in one uint32_t, so a single
 * switch can choose between them. The records start out zeroed or unknown, except for the
 * viewport's far depth.
 */
#pragma once
// Values and records of the software Direct3D 9 device: the numbers are those
// of Direct3D 9, under our own names.
#include <cstdint>

namespace platform {

// Result of a device call (stands for HRESULT): 0 success, negative failure.
using d3d_result = int32_t;
constexpr d3d_result d3d_ok = 0;
// The failure codes have their top bit set, so the cast to int32_t makes them negative, which is
// what d3d_failed tests.
constexpr d3d_result d3derr_devicelost = static_cast<int32_t>(0x88760868u);
constexpr d3d_result d3derr_notavailable = static_cast<int32_t>(0x8876086Au);
constexpr d3d_result d3derr_invalidcall = static_cast<int32_t>(0x8876086Cu);
constexpr d3d_result d3derr_outofvideomemory = static_cast<int32_t>(0x8876017Cu);
constexpr bool d3d_failed(d3d_result r) { return r < 0; }

constexpr unsigned d3d_sdk_version = 32;

// The first character lands in the lowest byte: 'Y', 'V', '1', '2' gives 0x32315659. Going through
// uint8_t keeps a negative char from spreading its sign bits over the higher bytes.
constexpr uint32_t make_fourcc(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
         static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

// D3DFORMAT
constexpr uint32_t d3dfmt_unknown = 0;
constexpr uint32_t d3dfmt_r8g8b8 = 20;
constexpr uint32_t d3dfmt_x8r8g8b8 = 22;
constexpr uint32_t d3dfmt_r5g6b5 = 23;
constexpr uint32_t d3dfmt_x1r5g5b5 = 24;
constexpr uint32_t d3dfmt_x8b8g8r8 = 33;
constexpr uint32_t d3dfmt_yv12 = make_fourcc('Y', 'V', '1', '2');
constexpr uint32_t d3dfmt_i420 = make_fourcc('I', '4', '2', '0');
// d3d_layout_for gives this the same layout as d3dfmt_i420.
constexpr uint32_t d3dfmt_iyuv = make_fourcc('I', 'Y', 'U', 'V');
constexpr uint32_t d3dfmt_yvu9 = make_fourcc('Y', 'V', 'U', '9');
constexpr uint32_t d3dfmt_yuy2 = make_fourcc('Y', 'U', 'Y', '2');
constexpr uint32_t d3dfmt_uyvy = make_fourcc('U', 'Y', 'V', 'Y');

constexpr int d3ddevtype_hal = 1;
constexpr int d3dpool_default = 0;
constexpr int d3dswapeffect_copy = 3;
constexpr int d3dmultisample_none = 0;
constexpr uint32_t d3dpresentflag_video = 0x10;
constexpr unsigned d3dpresent_interval_one = 1;
// The creation flags are separate bits, so they can be combined with a bitwise or.
constexpr uint32_t d3dcreate_fpu_preserve = 0x02;
constexpr uint32_t d3dcreate_software_vertexprocessing = 0x20;
constexpr int d3dtexf_linear = 2;
constexpr uint32_t d3dclear_target = 1;

// Render states, blend values, comparison, sampler states.
constexpr int d3drs_lighting = 137;
constexpr int d3drs_srcblend = 19;
constexpr int d3drs_destblend = 20;
constexpr int d3drs_alphafunc = 25;
constexpr int d3drs_alpharef = 24;
constexpr uint32_t d3dblend_one = 2;
constexpr uint32_t d3dblend_invsrcalpha = 6;
constexpr uint32_t d3dcmp_greater = 5;
constexpr int d3dsamp_magfilter = 5;
constexpr int d3dsamp_minfilter = 6;

struct d3d_display_mode {
  unsigned width = 0;
  unsigned height = 0;
  unsigned refresh_rate = 0;
  uint32_t format = d3dfmt_unknown;
};

// The capabilities the video output reads.
struct d3d_caps {
  int device_type = 0;
  unsigned adapter = 0;
  unsigned max_texture_width = 0;
  unsigned max_texture_height = 0;
  bool stretch_rect_linear = false;
};

struct d3d_rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

struct d3d_present_parameters {
  unsigned back_buffer_width = 0;
  unsigned back_buffer_height = 0;
  uint32_t back_buffer_format = d3dfmt_unknown;
  unsigned back_buffer_count = 0;
  int multisample_type = d3dmultisample_none;
  int swap_effect = 0;
  uint64_t device_window = 0;
  bool windowed = false;
  bool enable_auto_depth_stencil = false;
  uint32_t flags = 0;
  unsigned presentation_interval = 0;
};

struct d3d_viewport {
  unsigned x = 0;
  unsigned y = 0;
  unsigned width = 0;
  unsigned height = 0;
  float min_z = 0.0f;
  float max_z = 1.0f;
};

// The pitch is in bytes and can exceed the width times the pixel size, because d3d_layout_for pads
// rows to 16 bytes; step from row to row by it. For a planar surface it is the pitch of the first
// plane, and the chroma planes use a half or a quarter of it.
struct d3d_locked_rect {
  int pitch = 0;
  uint8_t* bits = nullptr;
};

}  // namespace platform
