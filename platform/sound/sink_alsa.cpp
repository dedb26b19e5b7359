/*
 * Feeds interleaved PCM to an ALSA device without blocking and derives the play position from what
 * the device still holds. open() configures the device, start() begins a run with both counters at
 * zero, and write() adds accepted frames to handed_, from which played_frames() subtracts the
 * delay. Without an open device the calls do nothing or report failure, and played_frames()
 * repeats its last count.
 */
#include "platform/sound/sink_alsa.h"

#include <alsa/asoundlib.h>

namespace platform {
namespace {

const unsigned kBufferUs = 200000;

bool pcm_format_for(int bits, snd_pcm_format_t& out) {
  switch (bits) {
    case 8: out = SND_PCM_FORMAT_U8; return true;
    case 16: out = SND_PCM_FORMAT_S16_LE; return true;
    case 24: out = SND_PCM_FORMAT_S24_3LE; return true;
    case 32: out = SND_PCM_FORMAT_S32_LE; return true;
    default: return false;
  }
}

// Keeps ALSA's own diagnostics off standard error while probing devices.
void quiet_errors(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

bool sink_alsa::open(const sound_format& format) {
  close();
  snd_pcm_format_t pcm_format;
  if (format.rate <= 0 || format.channels <= 0 || !pcm_format_for(format.bits, pcm_format))
    return false;
  format_ = format;
  snd_lib_error_set_handler(quiet_errors);
  if (snd_pcm_open(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
    pcm_ = nullptr;
    return false;
  }
  if (snd_pcm_set_params(pcm_, pcm_format, SND_PCM_ACCESS_RW_INTERLEAVED,
                         static_cast<unsigned>(format.channels), static_cast<unsigned>(format.rate),
                         1, kBufferUs) < 0) {
    // The handle is already open here, so a refused format must release it.
    close();
    return false;
  }
  return true;
}

bool sink_alsa::start() {
  if (!pcm_) return false;
  // Drop discards what an earlier run queued; prepare then makes the device writable again.
  snd_pcm_drop(pcm_);
  handed_ = 0;
  played_ = 0;
  return snd_pcm_prepare(pcm_) == 0;
}

void sink_alsa::stop() {
  if (pcm_) snd_pcm_drop(pcm_);
}

bool sink_alsa::pause() { return pcm_ && snd_pcm_pause(pcm_, 1) == 0; }

bool sink_alsa::resume() { return pcm_ && snd_pcm_pause(pcm_, 0) == 0; }

void sink_alsa::play_queued() {
  // A sound too short to reach ALSA's start threshold would otherwise stay queued unheard.
  if (pcm_ && snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) snd_pcm_start(pcm_);
}

size_t sink_alsa::writable_bytes() {
  if (!pcm_) return 0;
  snd_pcm_sframes_t n = snd_pcm_avail_update(pcm_);
  if (n < 0) {
    // A negative count is an error code; recover prepares the device again after an underrun, then
    // the room is asked once more.
    snd_pcm_recover(pcm_, static_cast<int>(n), 1);
    n = snd_pcm_avail_update(pcm_);
  }
  return n > 0 ? static_cast<size_t>(n) * format_.frame_bytes() : 0;
}

size_t sink_alsa::write(const uint8_t* data, size_t bytes) {
  if (!pcm_) return 0;
  snd_pcm_uframes_t frames = bytes / format_.frame_bytes();
  snd_pcm_sframes_t n = snd_pcm_writei(pcm_, data, frames);
  if (n == -EPIPE || n == -ESTRPIPE) {
    snd_pcm_recover(pcm_, static_cast<int>(n), 1);
    n = snd_pcm_writei(pcm_, data, frames);
  }
  // A full device returns -EAGAIN, which counts as nothing taken; a short write counts only the
  // accepted frames.
  if (n <= 0) return 0;
  handed_ += n;
  return static_cast<size_t>(n) * format_.frame_bytes();
}

int64_t sink_alsa::played_frames() {
  if (!pcm_) return played_;
  snd_pcm_sframes_t delay = 0;
  if (snd_pcm_delay(pcm_, &delay) < 0) delay = 0;  // stopped or underrun: all played
  int64_t played = handed_ - (delay > 0 ? delay : 0);
  // The count never goes back within a run, even when the delay grows: 4800 handed with 1200
  // delayed gives 3600.
  if (played > played_) played_ = played;
  return played_;
}

void sink_alsa::close() {
  if (!pcm_) return;
  snd_pcm_close(pcm_);
  pcm_ = nullptr;
}

}  // namespace platform
