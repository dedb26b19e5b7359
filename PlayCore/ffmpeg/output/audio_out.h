#pragma once
// The audio output the audio render thread plays resampled PCM through, and
// the factory that makes outputs by name.
#include "PlayCore/ffmpeg/play/play_context_closure.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace zorvi {

// control() commands.
enum audio_out_control {
  ao_control_get_volume = 4,  // arg: int[2], both receive the volume
  ao_control_set_volume = 5,  // arg: int[2], the first is used
  ao_control_set_mute = 6,    // arg: int
  ao_control_get_mute = 7,    // arg: int
};

// The volume range: 0 silent, 100 as recorded, above that amplified in
// software (saturating) up to ten times.
constexpr int ao_volume_min = 0;
constexpr int ao_volume_max = 1000;

// Failures of init() besides err_failed (no device): a sample format
// without a code, fewer channels than asked for, the device's buffers.
constexpr int ao_error_bad_format = -2;
constexpr int ao_error_too_many_channels = -3;
constexpr int ao_error_primary_buffer = -4;
constexpr int ao_error_stream_buffer = -5;

class audio_out : public play_context_closure {
 public:
  ~audio_out() override = default;

  // Volume and mute (audio_out_control); 0, or -1 for an unknown command.
  virtual int control(int cmd, void* arg) = 0;
  // Opens the device for FFmpeg sample format `format`; 0 or a negative failure.
  virtual int init(int rate, int channels, int format, int flags) = 0;
  // Closes the device, playing out what was written unless immediate.
  virtual void uninit(int immediate) = 0;
  // Stops and rewinds.
  virtual void reset() = 0;
  // Bytes that may be written now.
  virtual int get_space() = 0;
  // 1 when everything written has been played.
  virtual int is_empty() = 0;
  // 1 when enough is buffered to (re)start playing.
  virtual int is_buffered() = 0;
  // Writes up to len bytes; returns the bytes taken.
  virtual int play(void* data, int len, int flags) = 0;
  // Seconds of sound written but not yet played.
  virtual double get_delay() = 0;
  virtual void pause() = 0;
  virtual int resume() = 0;
  // Plays out what is written, then stops.
  virtual void notify_eof() = 0;
  // Waits while what is written plays out, or until `give_up` says so; the
  // output is left playing.
  virtual void play_out(const std::function<bool()>& give_up) = 0;
  // Whether the device stopped answering: the output plays on in silence, at
  // the clock's pace, until the device answers again and the sound goes on
  // there.
  virtual bool device_lost() { return false; }
  // State text for the console dump.
  virtual int dump(std::ostream& out) = 0;
};

// A new output for "dsound"; null for any other name.
std::unique_ptr<audio_out> create_audio_out(const char* name);
// The names of the outputs, in order of preference.
std::vector<std::string> default_audio_out_list();

}  // namespace zorvi
