/*
 * Derives the played frames from the time since origin_, capped at the frames handed over.
 * Starving and resuming both move origin_, so the count goes on without a jump.
 */
#include "platform/sound/clock_pacer.h"

namespace platform {

void clock_pacer::start(int rate, int lead_frames) {
  rate_ = rate;
  lead_frames_ = lead_frames;
  handed_ = 0;
  paused_ = false;
  origin_ = clock::now();
}

void clock_pacer::pause() {
  if (paused_) return;
  // Must be read before paused_ is set, after which played_frames returns this stored value.
  paused_played_ = played_frames();
  paused_ = true;
}

void clock_pacer::resume() {
  if (!paused_) return;
  paused_ = false;
  // Backdates the origin: with 24000 frames played at rate 48000, it lies half a second before
  // now.
  origin_ = clock::now() - std::chrono::nanoseconds(paused_played_ * 1000000000 / rate_);
}

int64_t clock_pacer::played_frames() {
  if (paused_) return paused_played_;
  clock::time_point now = clock::now();
  int64_t elapsed_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - origin_).count();
  int64_t elapsed = elapsed_ns * rate_ / 1000000000;
  if (elapsed <= handed_) return elapsed;
  // Starved: the device has waited since its last frame; move the origin so
  // that it resumes from there.
  origin_ = now - std::chrono::nanoseconds(handed_ * 1000000000 / rate_);
  return handed_;
}

int64_t clock_pacer::writable_frames() {
  if (paused_) return 0;
  int64_t want = played_frames() + lead_frames_ - handed_;
  return want > 0 ? want : 0;
}

}  // namespace platform
