#pragma once
// Drives an emulated DirectSound buffer the way a player does: keeps writing
// a sine tone behind the play cursor until a number of frames went in, then
// waits for them to play and stops.
#include "platform/sound/dsound.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace wav_test {

struct tone_spec {
  int rate = 44100;
  int channels = 2;
  double frequency = 1000;
  double amplitude = 0.5;
};

inline std::vector<int16_t> make_tone(const tone_spec& t, size_t frames, size_t start_frame = 0) {
  std::vector<int16_t> out(frames * t.channels);
  for (size_t i = 0; i < frames; ++i) {
    double v = t.amplitude * std::sin(2 * M_PI * t.frequency * double(start_frame + i) / t.rate);
    for (int c = 0; c < t.channels; ++c) out[i * t.channels + c] = static_cast<int16_t>(std::lround(v * 32767));
  }
  return out;
}

inline platform::wave_format pcm16(int rate, int channels) {
  platform::wave_format f;
  f.format_tag = platform::wave_format_pcm;
  f.channels = static_cast<uint16_t>(channels);
  f.samples_per_sec = static_cast<uint32_t>(rate);
  f.bits_per_sample = 16;
  f.block_align = static_cast<uint16_t>(2 * channels);
  f.avg_bytes_per_sec = static_cast<uint32_t>(rate * 2 * channels);
  return f;
}

// Writes `frames` of the tone into the looping buffer while it plays, and
// nothing after them, as the engine ends its sound: the cursor stops at the
// end of what was written once that was heard, and the buffer is stopped
// there. (A stop at a time after the cursor passed the end would trust the
// cursor in the middle of a sound, which runs ahead of a starved sound
// server, and would cut the end off.) Returns false when the deadline passes
// first.
inline bool feed_tone(platform::dsound_buffer& buf, uint32_t size, const tone_spec& t, size_t frames,
                      std::chrono::seconds deadline = std::chrono::seconds(30)) {
  const uint32_t frame = static_cast<uint32_t>(2 * t.channels);
  const uint64_t total = static_cast<uint64_t>(frames) * frame;
  auto until = std::chrono::steady_clock::now() + deadline;
  uint32_t write = 0, last_play = 0;
  uint64_t travelled = 0, written = 0;
  bool started = false;
  while (travelled < total) {
    if (std::chrono::steady_clock::now() > until) return false;
    uint32_t play = 0;
    buf.get_current_position(&play, nullptr);
    travelled += (play + size - last_play) % size;
    last_play = play;
    // What was written and not played stays; the writer never catches up
    // with the cursor from behind.
    const uint64_t room = size - frame - (written - travelled);
    const size_t tone_frames = static_cast<size_t>(std::min<uint64_t>(total - written, room) / frame);
    if (tone_frames > 0) {
      std::vector<int16_t> tone = make_tone(t, tone_frames, written / frame);
      const uint32_t bytes = static_cast<uint32_t>(tone_frames * frame);
      void *r1, *r2;
      uint32_t b1, b2;
      if (buf.lock(write, bytes, &r1, &b1, &r2, &b2) != platform::ds_ok) return false;
      std::memcpy(r1, tone.data(), b1);
      if (b2) std::memcpy(r2, reinterpret_cast<uint8_t*>(tone.data()) + b1, b2);
      buf.unlock(r1, b1, r2, b2);
      write = (write + bytes) % size;
      written += bytes;
    }
    if (!started) {
      buf.play(0, 0, platform::dsbplay_looping);
      started = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  buf.stop();
  return true;
}

}  // namespace wav_test
