#pragma once
// A device that consumes interleaved PCM in real time. The emulated DirectSound
// buffer feeds one of these from its pump thread and derives its play cursor
// from what the device reports as played. Calls come from one thread at a time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

struct sound_format {
  int rate = 0;      // frames per second
  int channels = 0;
  int bits = 0;      // 8 (unsigned), 16, 24 or 32 (signed little-endian)
  int frame_bytes() const { return channels * bits / 8; }
};

class sound_sink {
 public:
  virtual ~sound_sink() = default;
  virtual const char* name() const = 0;
  // Prepares the device for the format; false when it cannot play it.
  virtual bool open(const sound_format& format) = 0;
  // Starts a run: played_frames counts from 0 again.
  virtual bool start() = 0;
  // Ends the run and drops what the device has not played yet.
  virtual void stop() = 0;
  // Halts playing but keeps what is queued, so that resume goes on without a
  // gap; false when the device cannot (the caller then stops). `keep` holds
  // the frames of the run that should have been played: a device that can
  // takes back what it played beyond them and drops its queue; on return
  // `keep` holds the frames of the run the device has taken in all.
  virtual bool pause(int64_t& /*keep*/) { return false; }
  virtual bool resume() { return false; }
  // Bytes the device takes now without waiting (whole frames).
  virtual size_t writable_bytes() = 0;
  // Hands whole frames to the device; returns the bytes it took.
  virtual size_t write(const uint8_t* data, size_t bytes) = 0;
  // Frames of this run that have left the speaker; never decreases.
  virtual int64_t played_frames() = 0;
  virtual void close() = 0;
};

// Makes the sink named by a VELOR_AUDIO_SINK value: "pulse", "alsa", "null"
// or "wav:<file>"; null for any other text.
std::unique_ptr<sound_sink> make_sound_sink(const std::string& choice);

// Whether a VELOR_AUDIO_SINK value names a sink (an empty value means
// "the first that works").
bool is_known_sink_choice(const std::string& choice);

// Opens a sink for the format: the one VELOR_AUDIO_SINK names, or without the
// variable the first of pulse, alsa, null that opens. Null when the named
// sink cannot open.
std::unique_ptr<sound_sink> open_sound_sink(const sound_format& format);

}  // namespace platform
