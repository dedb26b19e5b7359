#pragma once
// Paces a device without hardware by the monotonic clock: frames count as
// played at the sample rate, but never beyond what was handed over (a starved
// device waits instead of skipping ahead) and not while paused.
#include <chrono>
#include <cstdint>

namespace platform {

class clock_pacer {
 public:
  void start(int rate, int lead_frames);
  // Frames that may be handed now to keep lead_frames queued.
  int64_t writable_frames();
  void handed(int64_t frames) { handed_ += frames; }
  int64_t handed_frames() const { return handed_; }
  int64_t played_frames();
  // Holds the count where it is; resume goes on from there.
  void pause();
  void resume();

 private:
  using clock = std::chrono::steady_clock;
  clock::time_point origin_;
  int rate_ = 0;
  int lead_frames_ = 0;
  int64_t handed_ = 0;
  bool paused_ = false;
  int64_t paused_played_ = 0;
};

}  // namespace platform
