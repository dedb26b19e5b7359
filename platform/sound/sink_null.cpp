/*
 * Stands in for a device by letting a clock pacer decide how much sound it takes, while the
 * samples themselves are dropped.
 */
#include "platform/sound/sink_null.h"

namespace platform {
namespace {
const int kLeadMs = 100;
}

bool sink_null::open(const sound_format& format) {
  format_ = format;
  return format.frame_bytes() > 0 && format.rate > 0;
}

bool sink_null::start() {
  // At 48000 Hz the lead is 4800 frames.
  pacer_.start(format_.rate, format_.rate * kLeadMs / 1000);
  return true;
}

size_t sink_null::writable_bytes() {
  return static_cast<size_t>(pacer_.writable_frames()) * format_.frame_bytes();
}

size_t sink_null::write(const uint8_t*, size_t bytes) {
  size_t frames = bytes / format_.frame_bytes();
  pacer_.handed(static_cast<int64_t>(frames));
  return frames * format_.frame_bytes();
}

}  // namespace platform
