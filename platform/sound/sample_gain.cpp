/*
 * Turns a decibel attenuation into a linear factor and multiplies raw PCM by it in place. Each
 * sample is widened to 64 bits, scaled in fixed point, clamped to its width and written back. No
 * state is kept between calls.
 */
#include "platform/sound/sample_gain.h"

#include <cmath>
#include <cstring>

namespace platform {
namespace {

template <typename T>
T clamp_to(int64_t v, int64_t lo, int64_t hi) {
  return static_cast<T>(v < lo ? lo : (v > hi ? hi : v));
}

}  // namespace

double gain_of_attenuation(int32_t hundredths_db) {
  if (hundredths_db <= -10000) return 0.0;
  if (hundredths_db >= 0) return 1.0;
  // 2000 hundredths are 20 dB, a factor of ten in amplitude: -2000 gives 0.1.
  return std::pow(10.0, hundredths_db / 2000.0);
}

void apply_sample_gain(uint8_t* data, size_t bytes, int bits, double gain) {
  if (gain == 1.0) return;
  // 16.16 fixed point keeps the per-sample cost to one multiply.
  const int64_t g = static_cast<int64_t>(std::lround(gain * 65536.0));
  switch (bits) {
    case 8:
      for (size_t i = 0; i < bytes; ++i) {
        // Unsigned samples rest at 128, so the offset comes off before scaling: 228 at gain 0.5 is
        // 100, then 50, stored as 178.
        int64_t s = (static_cast<int64_t>(data[i]) - 128) * g >> 16;
        data[i] = clamp_to<uint8_t>(s + 128, 0, 255);
      }
      break;
    case 16:
      // An incomplete sample at the end stays unchanged.
      for (size_t i = 0; i + 1 < bytes; i += 2) {
        int16_t s;
        std::memcpy(&s, data + i, 2);
        s = clamp_to<int16_t>(s * g >> 16, -32768, 32767);
        std::memcpy(data + i, &s, 2);
      }
      break;
    case 24:
      for (size_t i = 0; i + 2 < bytes; i += 3) {
        // Built in the top three bytes, then shifted down to carry the sign: FF FF FF becomes -1.
        int32_t s = static_cast<int32_t>(static_cast<uint32_t>(data[i]) << 8 |
                                         static_cast<uint32_t>(data[i + 1]) << 16 |
                                         static_cast<uint32_t>(data[i + 2]) << 24) >> 8;
        int32_t v = clamp_to<int32_t>(s * g >> 16, -8388608, 8388607);
        data[i] = static_cast<uint8_t>(v);
        data[i + 1] = static_cast<uint8_t>(v >> 8);
        data[i + 2] = static_cast<uint8_t>(v >> 16);
      }
      break;
    case 32:
      for (size_t i = 0; i + 3 < bytes; i += 4) {
        int32_t s;
        std::memcpy(&s, data + i, 4);
        s = clamp_to<int32_t>(s * g >> 16, INT32_MIN, INT32_MAX);
        std::memcpy(data + i, &s, 4);
      }
      break;
    default:
      break;
  }
}

}  // namespace platform
