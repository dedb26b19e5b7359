#include "PlayCore/ffmpeg/play/sound_tail.h"

#include "PlayCore/ffmpeg/output/audio_out.h"

namespace zorvi {

sound_tail& sound_tail::process() {
  // Never destroyed: an ended play's sound may still play out while the
  // process ends and runs the static destructors.
  static sound_tail& tail = *new sound_tail;
  return tail;
}

bool sound_tail::playing(clock::time_point now) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return playing_ > 0 && now < latest_end_ + grace;
}

std::shared_ptr<audio_out> sound_tail::take(const format& f) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (offered_ == 0 || !(format_ == f)) return nullptr;
  taken_ = offered_;
  offered_ = 0;
  --playing_;
  return std::move(out_);
}

sound_tail::offer::offer(sound_tail& tail, std::shared_ptr<audio_out> out, const format& f, clock::duration left)
    : tail_(tail) {
  std::lock_guard<std::mutex> lock(tail_.mutex_);
  id_ = ++tail_.next_id_;
  // A later offer replaces an earlier one, which can then only be withdrawn.
  tail_.out_ = std::move(out);
  tail_.format_ = f;
  tail_.offered_ = id_;
  const clock::time_point end = clock::now() + left;
  if (tail_.playing_++ == 0 || end > tail_.latest_end_) tail_.latest_end_ = end;
}

sound_tail::offer::~offer() {
  std::lock_guard<std::mutex> lock(tail_.mutex_);
  if (tail_.offered_ == id_) {
    tail_.offered_ = 0;
    tail_.out_.reset();
  }
  if (tail_.taken_ != id_) --tail_.playing_;
}

bool sound_tail::offer::taken() const {
  std::lock_guard<std::mutex> lock(tail_.mutex_);
  return tail_.taken_ == id_;
}

bool sound_tail::offer::withdraw() {
  std::lock_guard<std::mutex> lock(tail_.mutex_);
  if (tail_.taken_ == id_) return false;
  if (tail_.offered_ == id_) {
    tail_.offered_ = 0;
    tail_.out_.reset();
  }
  return true;
}

}  // namespace zorvi
