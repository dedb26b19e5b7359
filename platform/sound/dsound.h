#pragma once
// The DirectSound stand-in: one device ("Primary Sound Driver"), a primary
// buffer that only stores its format, and secondary buffers that are looping
// rings played by a pump thread into a sound sink (see sound_sink.h). The play
// cursor follows what the sink has actually played, in whole frames, and never
// runs backwards while playing.
#include "platform/sound/open_stopper.h"
#include "platform/sync/event.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Result codes, with the values DirectSound gives them.
using ds_result = int32_t;
constexpr ds_result ds_ok = 0;
constexpr ds_result ds_no_virtualization = 0x0878000A;
constexpr ds_result dserr_accessdenied = static_cast<int32_t>(0x80070005);
constexpr ds_result dserr_alreadyinitialized = static_cast<int32_t>(0x88780082);
constexpr ds_result dserr_badformat = static_cast<int32_t>(0x88780064);
constexpr ds_result dserr_bufferlost = static_cast<int32_t>(0x88780096);
constexpr ds_result dserr_controlunavail = static_cast<int32_t>(0x8878001E);
constexpr ds_result dserr_generic = static_cast<int32_t>(0x80004005);
constexpr ds_result dserr_invalidcall = static_cast<int32_t>(0x88780032);
constexpr ds_result dserr_invalidparam = static_cast<int32_t>(0x80070057);
constexpr ds_result dserr_noaggregation = static_cast<int32_t>(0x80040110);
constexpr ds_result dserr_nodriver = static_cast<int32_t>(0x88780078);
constexpr ds_result dserr_nointerface = static_cast<int32_t>(0x80004002);
constexpr ds_result dserr_otherapphasprio = static_cast<int32_t>(0x887800A0);
constexpr ds_result dserr_outofmemory = static_cast<int32_t>(0x8007000E);
constexpr ds_result dserr_priolevelneeded = static_cast<int32_t>(0x88780046);
constexpr ds_result dserr_uninitialized = static_cast<int32_t>(0x887800AA);
constexpr ds_result dserr_unsupported = static_cast<int32_t>(0x80004001);

// Buffer capability flags (DSBCAPS_*), status bits (DSBSTATUS_*), play flags.
constexpr uint32_t dsbcaps_primarybuffer = 0x1;
constexpr uint32_t dsbcaps_lochardware = 0x4;
constexpr uint32_t dsbcaps_ctrlvolume = 0x80;
constexpr uint32_t dsbcaps_ctrlpositionnotify = 0x100;
constexpr uint32_t dsbcaps_getcurrentposition2 = 0x10000;
constexpr uint32_t dsbcaps_globalfocus = 0x8000;
constexpr uint32_t dsbstatus_playing = 0x1;
// Ours: the device stopped answering; the buffer plays on in silence, at the
// clock's pace, until it answers again.
constexpr uint32_t dsbstatus_bufferlost = 0x2;
constexpr uint32_t dsbstatus_looping = 0x4;
constexpr uint32_t dsbplay_looping = 0x1;
constexpr uint32_t dscaps_emuldriver = 0x20;
constexpr int32_t dsbvolume_min = -10000;
constexpr int32_t dsbvolume_max = 0;

constexpr uint16_t wave_format_pcm = 1;
constexpr uint16_t wave_format_dolby_ac3_spdif = 0x92;
constexpr uint16_t wave_format_extensible = 0xFFFE;

// WAVEFORMATEXTENSIBLE; the extensible fields count when extra_size is 22.
struct wave_format {
  uint16_t format_tag = 0;
  uint16_t channels = 0;
  uint32_t samples_per_sec = 0;
  uint32_t avg_bytes_per_sec = 0;
  uint16_t block_align = 0;
  uint16_t bits_per_sample = 0;
  uint16_t extra_size = 0;
  uint16_t valid_bits_per_sample = 0;
  uint32_t channel_mask = 0;
  bool sub_format_pcm = false;  // KSDATAFORMAT_SUBTYPE_PCM
};

struct dsound_buffer_desc {
  uint32_t flags = 0;
  uint32_t buffer_bytes = 0;
  const wave_format* format = nullptr;
  // Ours: making a buffer may wait for a sound server; stopping this (from
  // another thread) ends the wait, and the creation fails. May be null.
  std::shared_ptr<open_stopper> stopper;
};

struct dsound_caps {
  uint32_t flags = 0;
};

struct dsound_position_notify {
  uint32_t offset;
  event* event_to_set;
};

class dsound_notify {
 public:
  virtual ~dsound_notify() = default;
  // Events set when the play cursor passes their offsets.
  virtual ds_result set_notification_positions(const std::vector<dsound_position_notify>& positions) = 0;
};

class dsound_buffer {
 public:
  virtual ~dsound_buffer() = default;
  virtual ds_result get_caps(dsound_caps& caps) = 0;
  virtual ds_result set_format(const wave_format& format) = 0;
  virtual ds_result get_format(wave_format& format) = 0;
  // Up to two regions of the ring starting at offset; must be unlocked with
  // the same pointers before the next lock.
  virtual ds_result lock(uint32_t offset, uint32_t bytes, void** region1, uint32_t* bytes1,
                         void** region2, uint32_t* bytes2) = 0;
  virtual ds_result unlock(void* region1, uint32_t bytes1, void* region2, uint32_t bytes2) = 0;
  virtual ds_result restore() = 0;
  virtual ds_result play(uint32_t reserved1, uint32_t priority, uint32_t flags) = 0;
  virtual ds_result stop() = 0;
  virtual ds_result get_status(uint32_t& status) = 0;
  virtual ds_result get_current_position(uint32_t* play_cursor, uint32_t* write_cursor) = 0;
  virtual ds_result set_current_position(uint32_t offset) = 0;
  // Attenuation in hundredths of a decibel, -10000 (silence) to 0.
  virtual ds_result set_volume(int32_t volume) = 0;
  virtual ds_result get_volume(int32_t& volume) = 0;
  // The notification interface (null for the primary buffer).
  virtual std::shared_ptr<dsound_notify> query_notify() = 0;
};

class dsound_device {
 public:
  virtual ~dsound_device() = default;
  virtual ds_result set_cooperative_level(uint64_t window, uint32_t level) = 0;
  virtual ds_result get_caps(dsound_caps& caps) = 0;
  virtual ds_result create_sound_buffer(const dsound_buffer_desc& desc,
                                        std::unique_ptr<dsound_buffer>& out) = 0;
};

// A device identifier (a GUID on Windows).
struct dsound_device_id {
  uint8_t bytes[16] = {};
};

using dsound_enum_callback =
    std::function<bool(const dsound_device_id* id, const std::string& description,
                       const std::string& module)>;
using dsound_create_fn = ds_result (*)(const dsound_device_id* id, std::unique_ptr<dsound_device>& out);
using dsound_enumerate_fn = ds_result (*)(const dsound_enum_callback& callback);

// Entry points found by loading the library ("DirectSoundCreate",
// "DirectSoundEnumerateA"). Loading fails when VELOR_AUDIO_SINK names no sink.
struct dsound_library {
  dsound_create_fn create = nullptr;
  dsound_enumerate_fn enumerate = nullptr;
};
bool dsound_load(dsound_library& out);

ds_result dsound_create(const dsound_device_id* id, std::unique_ptr<dsound_device>& out);
ds_result dsound_enumerate(const dsound_enum_callback& callback);

}  // namespace platform
