/*
 * Builds an equaliser plane's tables from its settings and maps picture bytes through them, mostly
 * in pairs.
 */
#include "PlayCore/ffmpeg/core/plane_lut.h"

#include <cmath>
#include <cstring>

namespace zorvi {

void build_plane_lut(plane_lut& p) {
  const double exponent = (p.gamma > 0.001 && p.gamma < 1000.0) ? 1.0 / p.gamma : 1.0;
  for (int i = 0; i < 256; ++i) {
    double v = (i / 255.0 - 0.5) * p.contrast + 0.5 + p.brightness;
    // Also keeps a negative base away from pow.
    if (v <= 0.0) {
      p.lut[i] = 0;
      continue;
    }
    v = std::pow(v, exponent) * p.gamma_weight + v * (1.0 - p.gamma_weight);
    // At v = 1.0 the product would be 256, which wraps to 0 in a byte.
    p.lut[i] = v >= 1.0 ? 255 : static_cast<uint8_t>(256.0 * v);
  }
  // Each byte is mapped in its own position, so the table suits either byte order.
  for (int k = 0; k < 65536; ++k)
    p.lut16[k] = static_cast<uint16_t>((p.lut[k >> 8] << 8) + p.lut[k & 255]);
  p.valid = 1;
}

void apply_plane_lut(plane_lut& p, uint8_t* dst, const uint8_t* src, int width, int height,
                     int dst_stride, int src_stride) {
  if (!p.valid) build_plane_lut(p);
  // Pairs are handled in fours: width 21 gives 10 pairs, rounded down to 8, and the last loop maps
  // bytes 16 to 20.
  const int words = (width / 2) & ~3;
  for (int y = 0; y < height; ++y) {
    int w = 0;
    for (; w < words; w += 4) {
      uint16_t in[4], out[4];
      std::memcpy(in, src + 2 * w, sizeof in);
      out[0] = p.lut16[in[0]];
      out[1] = p.lut16[in[1]];
      out[2] = p.lut16[in[2]];
      out[3] = p.lut16[in[3]];
      std::memcpy(dst + 2 * w, out, sizeof out);
    }
    for (int x = 2 * words; x < width; ++x) dst[x] = p.lut[src[x]];
    dst += dst_stride;
    src += src_stride;
  }
}

}  // namespace zorvi
