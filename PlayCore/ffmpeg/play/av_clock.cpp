/*
 * Keeps a media time without ticking: a set stores it with its offset to wall time, and a read
 * adds the current wall time back, scaled by speed. Public methods take the mutex once; the
 * _locked helpers expect it held, as it is not recursive.
 */
#include "PlayCore/ffmpeg/play/av_clock.h"

#include <cmath>

extern "C" {
#include <libavutil/time.h>
}

namespace zorvi {

double clock_now() { return av_gettime_relative() / 1000000.0; }

void av_clock::init(const std::atomic<int>* queue_serial) {
  std::lock_guard<std::mutex> lock(mutex_);
  speed_ = 1.0;
  paused_ = false;
  invalid_ = false;
  queue_serial_ = queue_serial;
  set_at_locked(NAN, -1, clock_now());
}

void av_clock::set_at_locked(double pts, int serial, double time) {
  pts_ = pts;
  last_updated_ = time;
  pts_drift_ = pts - time;
  serial_ = serial;
}

void av_clock::set_at(double pts, int serial, double time) {
  std::lock_guard<std::mutex> lock(mutex_);
  set_at_locked(pts, serial, time);
}

double av_clock::get_at_locked(double time) const {
  // A serial behind the queue's makes the old time unreadable until the next set.
  if ((queue_serial_ && queue_serial_->load() != serial_) || invalid_) return NAN;
  if (paused_) return pts_;
  // Equals pts_ plus elapsed time times speed: 10 s set at time 100, speed 1.01, reads 12.02 at
  // time 102.
  return pts_drift_ + time - (time - last_updated_) * (1.0 - speed_);
}

double av_clock::get_at(double time) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return get_at_locked(time);
}

void av_clock::set_speed(double speed) {
  std::lock_guard<std::mutex> lock(mutex_);
  const double now = clock_now();
  // Without this, the new speed would also apply to time already elapsed; a NaN reading is stored
  // as NaN.
  set_at_locked(get_at_locked(now), serial_, now);
  speed_ = speed;
}

void av_clock::set_paused(bool paused) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Does not re-anchor: a paused clock reads the last set pts_, not the time reached.
  paused_ = paused;
}

bool av_clock::paused() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return paused_;
}

double av_clock::speed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return speed_;
}

int av_clock::serial() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return serial_;
}

double av_clock::pts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pts_;
}

double av_clock::pts_drift() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pts_drift_;
}

double av_clock::last_updated() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return last_updated_;
}

}  // namespace zorvi
