#pragma once
// The sound of a play that has ended but is still being heard. A play's end
// is reported once all its sound is written, so that the next play sets up
// while the rest plays out. Meanwhile the ended play offers its output: a
// next play whose sound has the same format takes it over and writes on
// after the tail, without a gap; any other next play's first sound waits
// until the tail was heard, so that two plays never sound at once.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

namespace zorvi {

class audio_out;

class sound_tail {
 public:
  using clock = std::chrono::steady_clock;
  // A tail that plays past its expected end by this much is taken as ended
  // (an output that stopped playing it): the next play does not wait on it.
  static constexpr std::chrono::milliseconds grace{500};

  // What an output plays.
  struct format {
    int rate = 0;
    int channels = 0;
    int sample_format = -1;
    bool operator==(const format& o) const {
      return rate == o.rate && channels == o.channels && sample_format == o.sample_format;
    }
  };

  // The process's one tail: plays follow each other in one process.
  static sound_tail& process();

  // Whether a tail that was not taken over is still heard at `now`.
  bool playing(clock::time_point now) const;
  // The next play's side: the output on offer when it plays `f`, from now
  // on the caller's; null when there is none or it plays another format.
  std::shared_ptr<audio_out> take(const format& f);

  // The ended play's side, for as long as its tail plays out: `out` is
  // expected to be heard out `left` from now.
  class offer {
   public:
    offer(sound_tail& tail, std::shared_ptr<audio_out> out, const format& f, clock::duration left);
    ~offer();
    offer(const offer&) = delete;
    offer& operator=(const offer&) = delete;
    // Whether the next play took the output over.
    bool taken() const;
    // Ends the offer, before the output is closed; false when the output was
    // taken over meanwhile (it is then no longer the ended play's).
    bool withdraw();

   private:
    sound_tail& tail_;
    uint64_t id_;
  };

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<audio_out> out_;  // the output on offer, with its format and id (0: none)
  format format_;
  uint64_t offered_ = 0;
  uint64_t taken_ = 0;  // the id of the last offer taken over
  uint64_t next_id_ = 0;
  int playing_ = 0;  // offers alive that were not taken over
  clock::time_point latest_end_{};
};

}  // namespace zorvi
