#pragma once
// A device that consumes interleaved PCM in real time. The emulated DirectSound
// buffer feeds one of these from its pump thread and derives its play cursor
// from what the device reports as played. Calls come from one thread at a
// time (the buffer serializes them); only the wake-up runs on the device's
// own thread. Only open may wait for the device, within a deadline (or until
// its stopper stops); the others return at once.
#include "platform/sound/open_stopper.h"

#include <cstddef>
#include <cstdint>
#include <functional>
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
  // The opens that follow end at once, failing, once `stopper` stops (a
  // device whose open never waits need not look at it).
  virtual void set_open_stopper(std::shared_ptr<open_stopper> /*stopper*/) {}
  // Starts a run with nothing queued: played_frames counts from 0 again.
  virtual bool start() = 0;
  // Ends the run at once and drops what the device has not played yet.
  virtual void stop() = 0;
  // Halts playing at once and keeps what is queued, so that resume goes on
  // without a gap; false when the device cannot (the caller then stops).
  virtual bool pause() = 0;
  virtual bool resume() = 0;
  // Bytes the device takes now without waiting (whole frames).
  virtual size_t writable_bytes() = 0;
  // Hands whole frames to the device; returns the bytes it took.
  virtual size_t write(const uint8_t* data, size_t bytes) = 0;
  // Starts playing what is queued even when it is less than the device
  // waits for before it starts: no more is coming for now.
  virtual void play_queued() {}
  // Frames of this run that have left the speaker; never decreases, and
  // stands still while paused or starved.
  virtual int64_t played_frames() = 0;
  // The device stopped answering: it plays nothing more and its count
  // stands still.
  virtual bool lost() { return false; }
  // The last open failed because the device is there but did not answer
  // within its deadline (rather than refusing, or being absent).
  virtual bool timed_out() const { return false; }
  virtual void close() = 0;
  // `wake` is called from the device's own thread whenever it wants more
  // sound. False for a device without such a thread: it is polled.
  virtual bool set_wakeup(std::function<void()> /*wake*/) { return false; }
  // Scales all sound by `gain` from now on, also what the device holds
  // already. False for a device that cannot: the caller scales the samples.
  virtual bool set_gain(double /*gain*/) { return false; }
};

// Makes the sink named by a VELOR_AUDIO_SINK value: "pulse", "alsa", "null"
// or "wav:<file>"; null for any other text.
std::unique_ptr<sound_sink> make_sound_sink(const std::string& choice);

// Whether a VELOR_AUDIO_SINK value names a sink (an empty value means
// "the first that works").
bool is_known_sink_choice(const std::string& choice);

// A sink opened for a play. When the device chosen is there but did not
// answer in time, `sink` is a silent stand-in at the clock's pace and
// `reconnect_to` names the device to open again until it answers.
struct opened_sound_sink {
  std::unique_ptr<sound_sink> sink;
  std::string reconnect_to;  // empty unless `sink` stands in
};

// Opens a sink for the format: the one VELOR_AUDIO_SINK names, or without the
// variable the first of pulse, alsa, null that opens; a silent stand-in for
// one that does not answer in time. No sink when the named one refuses, and
// once `stopper` (may be null) stopped.
opened_sound_sink open_sound_sink(const sound_format& format,
                                  const std::shared_ptr<open_stopper>& stopper = nullptr);

}  // namespace platform
