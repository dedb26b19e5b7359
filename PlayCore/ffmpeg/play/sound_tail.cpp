#include "PlayCore/ffmpeg/play/sound_tail.h"

namespace zorvi {

sound_tail& sound_tail::process() {
  static sound_tail tail;
  return tail;
}

bool sound_tail::playing(clock::time_point now) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return playing_ > 0 && now < latest_end_ + grace;
}

sound_tail::holder::holder(sound_tail& tail, clock::duration left) : tail_(tail) {
  std::lock_guard<std::mutex> lock(tail_.mutex_);
  const clock::time_point end = clock::now() + left;
  if (tail_.playing_++ == 0 || end > tail_.latest_end_) tail_.latest_end_ = end;
}

sound_tail::holder::~holder() {
  std::lock_guard<std::mutex> lock(tail_.mutex_);
  --tail_.playing_;
}

}  // namespace zorvi
