#pragma once
// Per-plane look-up tables of the picture equaliser: contrast, brightness and
// gamma folded into an 8-bit table and a 16-bit table that maps two
// neighbouring bytes with one look-up.
#include <cstdint>

namespace zorvi {

struct plane_lut {
  uint8_t lut[256];
  uint16_t lut16[65536];
  double contrast = 1.0;
  double brightness = 0.0;
  double gamma = 1.0;
  double gamma_weight = 0.0;
  int valid = 0;  // 0: the tables must be rebuilt before use
};

void build_plane_lut(plane_lut& p);

// Maps one plane of width x height bytes from src into dst; rebuilds the
// tables first when they are stale.
void apply_plane_lut(plane_lut& p, uint8_t* dst, const uint8_t* src, int width, int height,
                     int dst_stride, int src_stride);

}  // namespace zorvi
