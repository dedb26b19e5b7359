/*
 * Feeds PCM into a DirectSound buffer used as a ring: play() writes at write_offset, the device's
 * play cursor follows, and the distance between the two yields free space, delay and fill level.
 * init() loads the library, opens the device and makes the buffers, and has to succeed before
 * sound is taken. Playback is started by the write that fills the ring far enough, not by init().
 * play_out() waits for the cursor to cover what was written, reset() brings both positions back to
 * 0, and uninit() releases everything. buffers_mutex keeps control() and dump(), called from other
 * threads, off buffers that are being opened or closed.
 */
#include "PlayCore/ffmpeg/output/audio_out_dsound.h"
#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/core/engine_log.h"

#include "PlayCore/ffmpeg/output/audio_format_codes.h"
#include "PlayCore/ffmpeg/play/play_context.h"
#include "platform/sound/dsound.h"
#include "platform/sync/event.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace zorvi {

// The atomic members are shared between threads without the lock. The buffer pointers are replaced
// under buffers_mutex, while the playing methods read them without it.
struct audio_out_dsound::priv {
  bool loaded = false;
  platform::dsound_library lib;
  std::unique_ptr<platform::dsound_device> device;
  std::unique_ptr<platform::dsound_buffer> primary;
  std::unique_ptr<platform::dsound_buffer> secondary;
  // Holds the primary buffer's notify object during init() until the secondary's replaces it.
  std::shared_ptr<platform::dsound_notify> notify;
  int buffer_size = 0;
  std::atomic<int> write_offset{0};  // read by the console dump too
  int min_free_space = 0;  // one sample frame
  // Counted in the order of the enumeration in load_dsound().
  int device_num = 0;      // 0: default device
  platform::dsound_device_id device_id;
  bool have_device_id = false;
  int device_index = 0;
  int samplerate = 0;
  int channels = 0;
  int format = 0;
  int bytes_per_sec = 0;
  int outburst = 0;
  int buffer_size_config = 0;
  double pts = 0;
  std::atomic<int> volume{100};
  std::atomic<int> mute{0};
  // Guards the buffers against control() from the user's thread while the
  // render thread opens or closes them.
  std::mutex buffers_mutex;
  // Kept between writes so that amplifying does not allocate a new block each time.
  std::vector<unsigned char> gain_scratch;
};

namespace {

// In DirectSound, set_volume() needs the volume control flag and query_notify() the position
// notify flag. Global focus keeps the sound audible when another window is in front.
const uint32_t kSecondaryFlags = platform::dsbcaps_getcurrentposition2 | platform::dsbcaps_globalfocus |
                                 platform::dsbcaps_ctrlvolume | platform::dsbcaps_ctrlpositionnotify;
const uint32_t kCooperativeExclusive = 3;

// Copies len bytes of 16-bit samples amplified by volume / 100 into out.
void amplify_s16(const unsigned char* in, int len, int volume, unsigned char* out) {
  // The volume is clamped to its range by control(); the product is
  // computed wide and saturated, so no gain overflows.
  const double factor = std::clamp(volume, ao_volume_min, ao_volume_max) / 100.0;
  // The gain is fixed point with 8 fraction bits, scaled by 255 rather than 256. Volume 200 gives
  // 510, so a sample of 1000 becomes 510000 >> 8 = 1992, and 20000 would become 39843 and is held
  // at 32767.
  const int64_t mult = static_cast<int64_t>(factor * 255);
  int i = 0;
  for (; i + 1 < len; i += 2) {
    int16_t s;
    // memcpy because the bytes need not be aligned for 16-bit access.
    std::memcpy(&s, in + i, 2);
    const int64_t v = (s * mult) >> 8;
    s = static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767));
    std::memcpy(out + i, &s, 2);
  }
  // An odd last byte is half a sample and is passed through unscaled.
  if (i < len) out[i] = in[i];
}

}  // namespace

audio_out_dsound::audio_out_dsound() : priv_(std::make_unique<priv>()) {}

audio_out_dsound::~audio_out_dsound() {
  // A virtual call in a destructor runs this class's own reset(), so sound still buffered is cut
  // off here, not played out.
  if (priv_->secondary) reset();
  unload_dsound();
}

// Fills p.lib and opens p.device. On false no device is held, so init() can return at once without
// unloading.
bool audio_out_dsound::load_dsound() {
  priv& p = *priv_;
  if (!platform::dsound_load(p.lib)) {
    ENGINE_LOG(log_debug | log_debug_channel, "%s", "ao_dsound: cannot load DSOUND.DLL\n");
    return false;
  }
  if (!p.lib.create || !p.lib.enumerate) {
    ENGINE_LOG(log_debug | log_debug_channel, "%s", "ao_dsound: GetProcAddress FAILED\n");
    p.lib = platform::dsound_library();
    return false;
  }
  p.loaded = true;

  ENGINE_LOG(log_debug | log_debug_channel, "%s", "ao_dsound: Output priv->devices:\n");
  p.device_index = 0;
  // The callback returns true to keep the enumeration going, so the whole list is logged even
  // after the wanted device was found.
  p.lib.enumerate([&p](const platform::dsound_device_id* id, const std::string& description,
                       const std::string&) {
    ENGINE_LOG(log_debug | log_debug_channel, "%i %s ", p.device_index, description.c_str());
    if (p.device_index == p.device_num) {
      ENGINE_LOG(log_debug | log_debug_channel, "%s", "<--");
      p.have_device_id = id != nullptr;
      if (id) p.device_id = *id;
    }
    ++p.device_index;
    return true;
  });

  // A null id asks for the default device. That is the case for number 0, and also when the number
  // matched no entry or an entry without an id.
  const platform::dsound_device_id* id = p.device_num && p.have_device_id ? &p.device_id : nullptr;
  if (p.lib.create(id, p.device) != platform::ds_ok) {
    ENGINE_LOG(log_debug | log_debug_channel, "%s", "ao_dsound: cannot create a DirectSound priv->device\n");
    p.device.reset();
    p.loaded = false;
    return false;
  }
  if (p.device->set_cooperative_level(0, kCooperativeExclusive) != platform::ds_ok) {
    ENGINE_LOG(log_debug | log_debug_channel, "%s", "ao_dsound: cannot set direct sound cooperative level\n");
    p.device.reset();
    p.loaded = false;
    return false;
  }
  ENGINE_LOG(log_debug | log_debug_channel, "%s", "ao_dsound: DirectSound initialized\n");
  platform::dsound_caps caps;
  // The capabilities serve the log alone, so failing to read them does not fail the opening.
  if (p.device->get_caps(caps) != platform::ds_ok) {
    ENGINE_LOG(log_debug | log_debug_channel, "%s", "ao_dsound: cannot get priv->device capabilities\n");
  } else if (caps.flags & platform::dscaps_emuldriver) {
    ENGINE_LOG(log_debug | log_debug_channel, "%s", "ao_dsound: DirectSound is emulated, waveOut may give better performance\n");
  }
  return true;
}

// Can be called in any state, which lets each failure path of init() use it. It takes
// buffers_mutex itself, so the caller must not hold it. The notify object and the buffers go
// before the device that made them.
void audio_out_dsound::unload_dsound() {
  priv& p = *priv_;
  std::lock_guard<std::mutex> lock(p.buffers_mutex);
  p.notify.reset();
  p.secondary.reset();
  p.primary.reset();
  if (p.device || p.loaded) {
    p.device.reset();
    p.loaded = false;
    ENGINE_LOG(log_debug | log_debug_channel, "%s", "ao_dsound: DirectSound uninitialized\n");
  }
}

int audio_out_dsound::init(int rate, int channels, int format, int) {
  priv& p = *priv_;
  if (!load_dsound()) return err_failed;

  // Planar formats are first turned into their packed counterparts, so both kinds get the same
  // code.
  int code = samplefmt2affmt(av_get_packed_sample_fmt(static_cast<AVSampleFormat>(format)));
  if (code == af_format_unsupported) {
    unload_dsound();
    return ao_error_bad_format;
  }
  if (channels > 6) {
    unload_dsound();
    ENGINE_LOG(log_debug | log_debug_channel, "%s", "ao_dsound: 8 channel audio not yet supported\n");
    return ao_error_too_many_channels;
  }
  if ((code & af_format_special_mask) == af_format_ac3) code = af_format_ac3_le;
  // Other codes, such as 32-bit or float, fall back to 16-bit. All sizes below are computed from
  // the replaced code.
  if (code != af_format_u8 && code != af_format_s16_le && code != af_format_s24_le &&
      code != af_format_ac3_le) {
    ENGINE_LOG(log_debug | log_debug_channel, "ao_dsound: format %s not supported defaulting to Signed 16-bit Little-Endian\n",
                    af_fmt2str_short(code));
    code = af_format_s16_le;
  }

  p.samplerate = rate;
  p.channels = channels;
  p.format = code;
  // Bits 3-5 hold the width: 0x11 >> 3 is 2, giving 8 * (1 + 2) = 24 bits. Stereo 16-bit at 44100
  // Hz makes 2 * 2 * 44100 = 176400 bytes per second, and the buffer is sized to hold that one
  // second.
  int bits = code == af_format_ac3_le ? 16 : 8 * (1 + ((code >> 3) & 7));
  p.bytes_per_sec = bits / 8 * channels * rate;
  p.buffer_size_config = p.bytes_per_sec * 1000 / 1000;
  ENGINE_LOG(log_debug | log_debug_channel, "ao_dsound: Samplerate:%iHz Channels:%i Format:%s\n", rate, channels,
                  af_fmt2str_short(code));
  ENGINE_LOG(log_debug | log_debug_channel, "ao_dsound: Buffersize:%d bytes (%d msec)\n", p.buffer_size_config,
                  p.bytes_per_sec ? static_cast<int>(p.buffer_size_config * 1000LL / p.bytes_per_sec) : 0);

  platform::wave_format wf = make_wave_format(code, channels, rate);
  p.buffer_size = p.buffer_size_config;
  // One frame is held back by get_space(), because a completely full ring would have its offset on
  // the cursor and look empty.
  p.min_free_space = wf.block_align;
  p.write_offset = 0;
  p.outburst = wf.block_align * 512;

  // The buffers are made without the lock (opening the device may wait for
  // a sound server) and put in place under it.
  std::unique_ptr<platform::dsound_buffer> primary;
  platform::dsound_buffer_desc primary_desc;
  primary_desc.flags = platform::dsbcaps_primarybuffer;
  platform::ds_result res = p.device->create_sound_buffer(primary_desc, primary);
  if (res != platform::ds_ok) {
    unload_dsound();
    ENGINE_LOG(log_debug | log_debug_channel, "ao_dsound: cannot create primary buffer (%s)\n", dserr2str(res));
    return ao_error_primary_buffer;
  }
  res = primary->set_format(wf);
  // Not fatal: the stream buffer is still created with its own format.
  if (res != platform::ds_ok) {
    ENGINE_LOG(log_debug | log_debug_channel, "ao_dsound: cannot set primary buffer format (%s), using standard setting (bad quality)",
                    dserr2str(res));
  }
  ENGINE_LOG(log_debug | log_debug_channel, "%s", "ao_dsound: primary buffer created\n");
  platform::dsound_caps caps;
  primary->get_caps(caps);
  {
    std::lock_guard<std::mutex> lock(p.buffers_mutex);
    p.notify = primary->query_notify();
    p.primary = std::move(primary);
  }

  std::unique_ptr<platform::dsound_buffer> secondary;
  platform::dsound_buffer_desc desc;
  // More than two channels ask for a hardware buffer first. If that is refused, the flag is
  // dropped and the creation tried once more.
  desc.flags = kSecondaryFlags | (channels > 2 ? platform::dsbcaps_lochardware : 0);
  desc.buffer_bytes = static_cast<uint32_t>(p.buffer_size);
  // Points to the local wf, which has to outlive both creation attempts.
  desc.format = &wf;
  // A stop of the play does not wait while the device waits for its server.
  if (play_context_) desc.stopper = play_context_->output_stopper();
  res = p.device->create_sound_buffer(desc, secondary);
  if (res != platform::ds_ok && (desc.flags & platform::dsbcaps_lochardware)) {
    desc.flags &= ~platform::dsbcaps_lochardware;
    res = p.device->create_sound_buffer(desc, secondary);
  }
  if (res != platform::ds_ok) {
    unload_dsound();
    ENGINE_LOG(log_debug | log_debug_channel, "ao_dsound: cannot create secondary (stream)buffer (%s)\n", dserr2str(res));
    return ao_error_stream_buffer;
  }
  {
    std::lock_guard<std::mutex> lock(p.buffers_mutex);
    p.notify = secondary->query_notify();
    p.secondary = std::move(secondary);
  }
  ENGINE_LOG(log_debug | log_debug_channel, "%s", "ao_dsound: secondary (stream)buffer created\n");
  return 0;
}

// Reaches the device at once, including sound already buffered. The software gain above 100 is
// applied in write_buffer() instead, so it affects later writes only.
void audio_out_dsound::apply_volume() {
  // Called with buffers_mutex held.
  if (priv_->secondary) priv_->secondary->set_volume(volume_to_attenuation(priv_->volume));
}

int audio_out_dsound::control(int cmd, void* arg) {
  priv& p = *priv_;
  switch (cmd) {
    case ao_control_get_volume: {
      int* lr = static_cast<int*>(arg);
      lr[0] = lr[1] = p.volume;
      return 0;
    }
    case ao_control_set_volume: {
      // The volume is stored even while muted, and unmuting applies the stored value.
      p.volume = std::clamp(static_cast<int*>(arg)[0], ao_volume_min, ao_volume_max);
      std::lock_guard<std::mutex> lock(p.buffers_mutex);
      if (!p.mute) apply_volume();
      return 0;
    }
    case ao_control_set_mute: {
      int mute = *static_cast<int*>(arg);
      std::lock_guard<std::mutex> lock(p.buffers_mutex);
      // Without an open stream buffer the request is dropped and p.mute keeps its value.
      if (p.secondary && mute != p.mute) {
        p.mute = mute;
        if (mute) {
          ENGINE_LOG(log_debug | log_debug_channel, "set mute use IDirectSoundBuffer_SetVolume %d", platform::dsbvolume_min);
          p.secondary->set_volume(platform::dsbvolume_min);
        } else {
          apply_volume();
        }
      }
      return 0;
    }
    case ao_control_get_mute:
      *static_cast<int*>(arg) = p.mute;
      return 0;
    default:
      return err_refused;
  }
}

// Needs an open secondary buffer, as do free_behind_cursor() and buffer_playing(); their callers
// check for it.
uint32_t audio_out_dsound::play_cursor() {
  uint32_t play = 0;
  priv_->secondary->get_current_position(&play, nullptr);
  return play;
}

// With a ring of 176400 bytes, cursor 40000 and offset 100000, the difference -60000 wraps to
// 116400 free, leaving 60000 buffered. Equal positions count as empty and return the whole size.
int audio_out_dsound::free_behind_cursor() {
  int free = static_cast<int>(play_cursor()) - priv_->write_offset;
  if (free <= 0) free += priv_->buffer_size;
  return free;
}

bool audio_out_dsound::buffer_playing() {
  uint32_t status = 0;
  return priv_->secondary->get_status(status) == platform::ds_ok && (status & platform::dsbstatus_playing);
}

bool audio_out_dsound::device_lost() {
  uint32_t status = 0;
  return priv_->secondary && priv_->secondary->get_status(status) == platform::ds_ok &&
         (status & platform::dsbstatus_bufferlost);
}

// Same distance as free_behind_cursor(), less the frame held back. With cursor 100000 and offset
// 40000 in a ring of 176400, the sum 236400 is reduced to 60000, and 59996 is returned for 4-byte
// frames. Callers that keep each write within this value never bring the offset round onto the
// cursor.
int audio_out_dsound::get_space() {
  priv& p = *priv_;
  if (!p.secondary) return 0;
  int free = p.buffer_size - p.write_offset + static_cast<int>(play_cursor());
  if (free > p.buffer_size) free -= p.buffer_size;
  return free < p.min_free_space ? 0 : free - p.min_free_space;
}

int audio_out_dsound::is_empty() {
  if (!priv_->secondary) return 1;
  return static_cast<int>(play_cursor()) == priv_->write_offset ? 1 : 0;
}

int audio_out_dsound::is_buffered() {
  priv& p = *priv_;
  if (!p.secondary || p.buffer_size <= 0) return 0;
  int free = free_behind_cursor();
  // The ring holds one second, so 21 percent is about 210 ms of sound. 60000 bytes of 176400 are
  // 34 percent and suffice. The product is 64-bit so that it cannot overflow.
  return (static_cast<int64_t>(p.buffer_size - free) * 100 / p.buffer_size) >= 21 ? 1 : 0;
}

// Takes what fits and may return less than len; the caller offers the rest again.
int audio_out_dsound::play(void* data, int len, int) {
  if (!priv_->secondary || !data || len <= 0) return 0;
  int n = std::min(len, free_behind_cursor());
  return write_buffer(static_cast<const unsigned char*>(data), n);
}

double audio_out_dsound::get_delay() {
  priv& p = *priv_;
  if (!p.secondary || p.bytes_per_sec <= 0) return 0;
  // The 60000 bytes buffered in the example at free_behind_cursor() give 60000 / 176400, about
  // 0.34 seconds.
  return static_cast<double>(p.buffer_size - free_behind_cursor()) / p.bytes_per_sec;
}

// Copies len bytes in at the write offset, moves the offset on and starts the buffer if it is
// idle. Returns 0 with the offset unchanged when the buffer cannot be locked.
int audio_out_dsound::write_buffer(const unsigned char* data, int len) {
  priv& p = *priv_;
  // Amplification above 100 goes into the output buffer; the caller's data
  // (possibly the decoder's own frame) stays as it was.
  if (p.volume > 100 && len > 0) {
    p.gain_scratch.resize(static_cast<size_t>(len));
    amplify_s16(data, len, p.volume, p.gain_scratch.data());
    data = p.gain_scratch.data();
  }
  void* r1 = nullptr;
  void* r2 = nullptr;
  uint32_t b1 = 0, b2 = 0;
  // The region may run over the end of the ring and then comes back in two parts. At offset 170000
  // of 176400, 10000 bytes split into b1 = 6400 and b2 = 3600.
  platform::ds_result res = p.secondary->lock(static_cast<uint32_t>(p.write_offset), static_cast<uint32_t>(len),
                                              &r1, &b1, &r2, &b2);
  // DirectSound reports a lost buffer here; it must be restored before the lock can succeed, and
  // that is tried once.
  if (res == platform::dserr_bufferlost) {
    p.secondary->restore();
    res = p.secondary->lock(static_cast<uint32_t>(p.write_offset), static_cast<uint32_t>(len), &r1, &b1,
                            &r2, &b2);
  }
  if (res != platform::ds_ok) return 0;

  // Decoded multichannel sound already is in the order the device plays:
  // copied as it is.
  std::memcpy(r1, data, b1);
  if (r2 && b2) std::memcpy(r2, data + b1, b2);

  int woff = p.write_offset + static_cast<int>(b1 + b2);
  // In that example 180000 passes the end, so the next write goes to 3600. A write ending exactly
  // at the end has b2 = 0 and wraps to 0.
  p.write_offset = woff >= p.buffer_size ? static_cast<int>(b2) : woff;

  res = p.secondary->unlock(r1, b1, r2, b2);
  // is_buffered() reads the offset, so it must be updated before this test. The threshold gives
  // playback a reserve after a start, pause or reset.
  if (res == platform::ds_ok && !buffer_playing() && is_buffered()) {
    ENGINE_LOG(log_debug | log_debug_channel, "%s", "audio_out_dsound::write_buffer: restore playing...");
    p.secondary->play(0, 0, platform::dsbplay_looping);
  }
  return static_cast<int>(b1 + b2);
}

// Stopping leaves the cursor and the write offset alone, so resume() goes on at the same sound.
void audio_out_dsound::pause() {
  if (!priv_->secondary) return;
  if (buffer_playing()) {
    ENGINE_LOG(log_debug | log_debug_channel, "%s", "audio_out_dsound::stop called");
    priv_->secondary->stop();
  }
}

// Returns 0 when the buffer is already playing, otherwise the result of starting it, whatever the
// fill level.
int audio_out_dsound::resume() {
  if (!priv_->secondary) return err_refused;
  uint32_t status = 0;
  platform::ds_result res = priv_->secondary->get_status(status);
  if (res != platform::ds_ok) return res;
  if (!(status & platform::dsbstatus_playing)) return priv_->secondary->play(0, 0, platform::dsbplay_looping);
  return 0;
}

// Both positions go to 0 together, which makes the ring read as empty. Moving just one would turn
// old bytes into pending sound.
void audio_out_dsound::reset() {
  if (!priv_->secondary) return;
  ENGINE_LOG(log_debug | log_debug_channel, "%s", "audio_out_dsound::reset called");
  priv_->secondary->stop();
  priv_->secondary->set_current_position(0);
  priv_->write_offset = 0;
}

void audio_out_dsound::play_out(const std::function<bool()>& give_up) {
  // The buffer plays nothing but what was written: its cursor runs up to
  // the write offset and stops there, with no silence to add and no stop
  // and restart that would cut a hole into the last sound.
  //
  // A next play may take the output over meanwhile (`give_up`) and close its
  // buffers at its own stop: the buffer is read under the buffers' lock, and
  // the wait ends when it is gone.
  priv& p = *priv_;
  const uint32_t size = static_cast<uint32_t>(p.buffer_size);
  // Takes buffers_mutex, which is not recursive, so it must be called without the lock held.
  const auto cursor = [&p](uint32_t& at) {
    std::lock_guard<std::mutex> lock(p.buffers_mutex);
    if (!p.secondary) return false;
    p.secondary->get_current_position(&at, nullptr);
    return true;
  };
  uint32_t last = 0;
  if (size == 0 || !cursor(last)) return;
  // Adding size keeps the unsigned difference from going below zero: offset 3600 and cursor 170000
  // in 176400 give 10000 bytes to wait for.
  const uint32_t pending = (static_cast<uint32_t>(p.write_offset) + size - last) % size;
  if (pending == 0 || p.bytes_per_sec <= 0) return;
  ENGINE_LOG(log_debug | log_debug_channel, "before playoffset: %d, write_offset: %d", static_cast<int>(last),
             p.write_offset.load());
  {
    // Paused for want of sound, what is left plays now.
    std::lock_guard<std::mutex> lock(p.buffers_mutex);
    uint32_t status = 0;
    if (p.secondary && !(p.secondary->get_status(status) == platform::ds_ok && (status & platform::dsbstatus_playing)))
      p.secondary->play(0, 0, platform::dsbplay_looping);
  }
  // The wait gives up on a cursor that stands still, not at a time the sound
  // should have taken: a loaded machine plays it late, and a stop then would
  // cut its tail.
  const auto stall_limit = std::chrono::milliseconds(1500);
  auto moved_at = std::chrono::steady_clock::now();
  // The distance is summed up instead of comparing positions, since the looping cursor may step
  // past the write offset between two looks.
  uint64_t travelled = 0;
  while (travelled < pending && std::chrono::steady_clock::now() - moved_at < stall_limit && !(give_up && give_up())) {
    const int left_ms = static_cast<int>((pending - travelled) * 1000LL / p.bytes_per_sec);
    // Sleeps of at most 20 ms let give_up be asked often and are far shorter than the one-second
    // lap, which the modulo below could not tell from standing still.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp(left_ms, 1, 20)));
    uint32_t now = 0;
    if (!cursor(now)) return;
    if (now != last) moved_at = std::chrono::steady_clock::now();
    travelled += (now + size - last) % size;
    last = now;
  }
}

void audio_out_dsound::notify_eof() {
  priv& p = *priv_;
  ENGINE_LOG(log_debug | log_debug_channel, "%s", "audio_out_dsound::notify_eof()");
  if (!p.secondary) return;
  play_out(nullptr);
  ENGINE_LOG(log_debug | log_debug_channel, "after playoffset: %d, write_offset: %d", static_cast<int>(play_cursor()),
             p.write_offset.load());
  // The looping buffer would otherwise run on into old sound, as play_out() does not stop it.
  reset();
}

void audio_out_dsound::uninit(int immediate) {
  if (priv_->secondary) {
    if (!immediate) play_out(nullptr);
    reset();
  }
  unload_dsound();
}

// The methods called below take no lock themselves; if one did, it would deadlock on the mutex
// held here.
int audio_out_dsound::dump(std::ostream& out) {
  priv& p = *priv_;
  // Read from the console's thread: the render thread may close the buffers meanwhile.
  std::lock_guard<std::mutex> lock(p.buffers_mutex);
  out << " delay " << get_delay() << "\tspace " << get_space() << "\tbs " << p.buffer_size << " woff "
      << p.write_offset << "roff " << (p.secondary ? play_cursor() : 0u) << "mfs " << p.min_free_space
      << "\tdn " << p.device_num << " di " << p.device_index << "\tvol " << p.volume << " mu " << p.mute
      << "\tsr " << p.samplerate << " chs " << p.channels << "fmt " << p.format << " bps " << p.bytes_per_sec
      << "\tobst " << p.outburst << " bsize " << p.buffer_size_config << "pts " << p.pts << "\n";
  return 0;
}

void audio_out_dsound::print_help() {
  ENGINE_LOG(log_debug | log_debug_channel, "%s", 
      "\nao_dsound options:\n"
      "  device=<device-number>\n"
      "    plays on the device of that number in the list written at start-up;\n"
      "    0 (the default) is the system's default device\n");
}

}  // namespace zorvi
