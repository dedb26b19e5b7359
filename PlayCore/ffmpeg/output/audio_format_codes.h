#pragma once
// The sound output's own sample-format code and its mapping from FFmpeg:
// bit 0 little-endian, bit 1 unsigned, bit 2 floating point, bits 3-5 the
// width (0 = 8, 1 = 16, 2 = 24, 3 = 32 bits), bits 6-8 a special kind
// (4 = AC-3). Also the names of codes and results used in messages, and the
// DirectSound attenuation of the player's volume.
#include "platform/sound/dsound.h"

#include <cstdint>

namespace zorvi {

constexpr int af_format_u8 = 0x03;
constexpr int af_format_s16_le = 0x09;
constexpr int af_format_s24_le = 0x11;
constexpr int af_format_s32_le = 0x19;
constexpr int af_format_float_le = 0x1D;
constexpr int af_format_ac3_le = 0x109;
constexpr int af_format_special_mask = 0x1C0;
constexpr int af_format_ac3 = 0x100;
constexpr int af_format_unsupported = -1;

// Code of an FFmpeg sample format (AVSampleFormat); af_format_unsupported,
// with a debug text, for one without a code.
int samplefmt2affmt(int av_sample_format);
// The first name in the table with that code, "??" when none has it.
const char* af_fmt2str_short(int code);
// The DirectSound identifier of a result, "unknown" for others.
const char* dserr2str(platform::ds_result result);
// Attenuation in hundredths of a decibel for a volume of 0 to 100 and above.
int32_t volume_to_attenuation(int volume);
// The wave format the output asks the device for (code already mapped to one
// of u8, s16le, s24le or AC-3).
platform::wave_format make_wave_format(int code, int channels, int rate);

}  // namespace zorvi
