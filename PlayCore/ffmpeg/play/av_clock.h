#pragma once
// A play clock: a time that runs on from its last update at a given speed,
// and reads NaN while its serial is behind the queue that feeds it.
#include <atomic>
#include <mutex>

namespace zorvi {

// Wall time in seconds on the clocks' time line.
double clock_now();

class av_clock {
 public:
  av_clock() { init(nullptr); }

  // `queue_serial` is the serial of the queue whose payloads set this clock;
  // null makes the clock follow its own serial (the external clock).
  void init(const std::atomic<int>* queue_serial);

  void set_at(double pts, int serial, double time);
  void set(double pts, int serial) { set_at(pts, serial, clock_now()); }
  double get_at(double time) const;
  double get() const { return get_at(clock_now()); }
  // Re-anchors at the current reading, then changes the rate.
  void set_speed(double speed);

  void set_paused(bool paused);
  bool paused() const;
  double speed() const;
  int serial() const;
  double pts() const;
  double pts_drift() const;
  double last_updated() const;

 private:
  void set_at_locked(double pts, int serial, double time);
  double get_at_locked(double time) const;

  mutable std::mutex mutex_;
  double pts_ = 0.0;
  double pts_drift_ = 0.0;
  double last_updated_ = 0.0;
  double speed_ = 1.0;
  int serial_ = -1;
  bool paused_ = false;
  bool invalid_ = false;
  const std::atomic<int>* queue_serial_ = nullptr;
};

}  // namespace zorvi
