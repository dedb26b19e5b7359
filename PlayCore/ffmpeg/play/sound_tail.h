#pragma once
// The sound of a play that has ended but is still being heard. A play's end
// is reported once all its sound is written, so that the next play sets up
// while the rest plays out; the next play's first sound waits until that
// tail was heard, so that two plays never sound at once and follow each
// other without a gap.
#include <chrono>
#include <mutex>

namespace zorvi {

class sound_tail {
 public:
  using clock = std::chrono::steady_clock;
  // A tail that plays past its expected end by this much is taken as ended
  // (an output that stopped playing it): the next play does not wait on it.
  static constexpr std::chrono::milliseconds grace{500};

  // The process's one tail: plays follow each other in one process.
  static sound_tail& process();

  // Whether a tail is still heard at `now`.
  bool playing(clock::time_point now) const;

  // A tail for as long as it lives: expected to be heard out `left` after
  // its start, it ends when the holder goes (played out, or cut by a stop).
  class holder {
   public:
    holder(sound_tail& tail, clock::duration left);
    ~holder();
    holder(const holder&) = delete;
    holder& operator=(const holder&) = delete;

   private:
    sound_tail& tail_;
  };

 private:
  mutable std::mutex mutex_;
  int playing_ = 0;
  clock::time_point latest_end_{};
};

}  // namespace zorvi
