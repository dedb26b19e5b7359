#include "PlayCore/ffmpeg/output/audio_format_codes.h"
#include "PlayCore/ffmpeg/core/engine_log.h"


#include <cmath>

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace zorvi {
namespace {

struct named_code {
  const char* name;
  int code;
};

const named_code kFormatNames[] = {
    {"mulaw", 0x40},       {"alaw", 0x80},        {"mpeg2", 0xC0},       {"ac3le", 0x109},
    {"ac3be", 0x108},      {"ac3ne", 0x109},      {"iec61937le", 0x189}, {"iec61937be", 0x188},
    {"iec61937ne", 0x189}, {"imaadpcm", 0x140},   {"u8", 0x3},           {"s8", 0x1},
    {"u16le", 0xB},        {"u16be", 0xA},        {"u16ne", 0xB},        {"s16le", 0x9},
    {"s16be", 0x8},        {"s16ne", 0x9},        {"u24le", 0x13},       {"u24be", 0x12},
    {"u24ne", 0x13},       {"s24le", 0x11},       {"s24be", 0x10},       {"s24ne", 0x11},
    {"u32le", 0x1B},       {"u32be", 0x1A},       {"u32ne", 0x1B},       {"s32le", 0x19},
    {"s32be", 0x18},       {"s32ne", 0x19},       {"floatle", 0x1D},     {"floatbe", 0x1C},
    {"floatne", 0x1D},
};

struct named_result {
  const char* name;
  platform::ds_result result;
};

const named_result kResultNames[] = {
    {"DS_OK", platform::ds_ok},
    {"DS_NO_VIRTUALIZATION", platform::ds_no_virtualization},
    {"DSERR_ACCESSDENIED", platform::dserr_accessdenied},
    {"DSERR_ALREADYINITIALIZED", platform::dserr_alreadyinitialized},
    {"DSERR_BADFORMAT", platform::dserr_badformat},
    {"DSERR_BUFFERLOST", platform::dserr_bufferlost},
    {"DSERR_CONTROLUNAVAIL", platform::dserr_controlunavail},
    {"DSERR_GENERIC", platform::dserr_generic},
    {"DSERR_INVALIDCALL", platform::dserr_invalidcall},
    {"DSERR_INVALIDPARAM", platform::dserr_invalidparam},
    {"DSERR_NOAGGREGATION", platform::dserr_noaggregation},
    {"DSERR_NODRIVER", platform::dserr_nodriver},
    {"DSERR_NOINTERFACE", platform::dserr_nointerface},
    {"DSERR_OTHERAPPHASPRIO", platform::dserr_otherapphasprio},
    {"DSERR_OUTOFMEMORY", platform::dserr_outofmemory},
    {"DSERR_PRIOLEVELNEEDED", platform::dserr_priolevelneeded},
    {"DSERR_UNINITIALIZED", platform::dserr_uninitialized},
    {"DSERR_UNSUPPORTED", platform::dserr_unsupported},
};

}  // namespace

int samplefmt2affmt(int av_sample_format) {
  switch (av_sample_format) {
    case AV_SAMPLE_FMT_U8: return af_format_u8;
    case AV_SAMPLE_FMT_S16: return af_format_s16_le;
    case AV_SAMPLE_FMT_S32: return af_format_s32_le;
    case AV_SAMPLE_FMT_FLT: return af_format_float_le;
    default:
      ENGINE_LOG(log_debug | log_debug_channel, "Unsupported AVSampleFormat %i\n", av_sample_format);
      return af_format_unsupported;
  }
}

const char* af_fmt2str_short(int code) {
  for (const named_code& n : kFormatNames) {
    if (n.code == code) return n.name;
  }
  return "??";
}

const char* dserr2str(platform::ds_result result) {
  for (const named_result& n : kResultNames) {
    if (n.result == result) return n.name;
  }
  return "unknown";
}

int32_t volume_to_attenuation(int volume) {
  if (volume < 1) return platform::dsbvolume_min;
  if (volume >= 100) return platform::dsbvolume_max;
  return static_cast<int32_t>(std::log10(volume / 100.0) * 20 * 100);
}

platform::wave_format make_wave_format(int code, int channels, int rate) {
  platform::wave_format f;
  bool ac3 = code == af_format_ac3_le;
  int bits = ac3 ? 16 : 8 * (1 + ((code >> 3) & 7));
  f.channels = static_cast<uint16_t>(channels);
  f.samples_per_sec = static_cast<uint32_t>(rate);
  if (ac3) {
    f.format_tag = platform::wave_format_dolby_ac3_spdif;
    f.bits_per_sample = 16;
    f.block_align = 4;
  } else {
    f.format_tag = channels > 2 ? platform::wave_format_extensible : platform::wave_format_pcm;
    f.bits_per_sample = static_cast<uint16_t>(bits);
    f.block_align = static_cast<uint16_t>(bits / 8 * channels);
  }
  f.avg_bytes_per_sec = static_cast<uint32_t>(f.block_align) * f.samples_per_sec;
  if (channels > 2) {
    static const uint32_t kMasks[] = {0, 0, 0, 0xB, 0x33, 0x3B, 0x3F};
    f.extra_size = 22;
    f.valid_bits_per_sample = static_cast<uint16_t>(bits);
    f.channel_mask = channels <= 6 ? kMasks[channels] : 0;
    f.sub_format_pcm = true;
  }
  return f;
}

}  // namespace zorvi
