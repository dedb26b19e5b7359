#pragma once
// Scales interleaved PCM samples by a linear gain, clamping to the sample
// range: 8-bit unsigned, 16/24/32-bit signed little-endian.
#include <cstddef>
#include <cstdint>

namespace platform {

void apply_sample_gain(uint8_t* data, size_t bytes, int bits, double gain);

// Linear gain of a DirectSound attenuation in hundredths of a decibel
// (-10000 and below is silence).
double gain_of_attenuation(int32_t hundredths_db);

}  // namespace platform
