#pragma once
// Writes sound into an audio output the way the audio render thread does:
// as much as get_space allows, resuming when the buffer is full, and ends
// with notify_eof, which returns once everything was played.
#include "PlayCore/ffmpeg/output/audio_out.h"

#include <chrono>
#include <thread>
#include <vector>

namespace engine_test {

// Interleaved 16-bit PCM; returns false when the deadline passes first.
inline bool play_through(zorvi::audio_out& out, const std::vector<int16_t>& pcm,
                         std::chrono::seconds deadline = std::chrono::seconds(30)) {
  auto until = std::chrono::steady_clock::now() + deadline;
  const unsigned char* data = reinterpret_cast<const unsigned char*>(pcm.data());
  size_t left = pcm.size() * 2;
  while (left > 0) {
    if (std::chrono::steady_clock::now() > until) return false;
    int space = out.get_space();
    if (space > 0) {
      int n = out.play(const_cast<unsigned char*>(data), static_cast<int>(std::min<size_t>(left, space)), 0);
      data += n;
      left -= static_cast<size_t>(n);
    } else {
      out.resume();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  out.notify_eof();
  return true;
}

}  // namespace engine_test
