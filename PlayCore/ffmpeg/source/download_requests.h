#pragma once
// What a play asks of its sources' downloads. Console commands and a
// location's options ask on their own threads; the download scheduler reads
// the requests through its host (source_host) on the I/O thread. They belong
// to the play that was asked: a later play starts without them.
#include <atomic>

namespace zorvi {

struct download_requests {
  // Rapid downloads: the "rapid_mode" command asks for them for the rest of
  // the play, a location's "use_cache_proxy" for that location only (through
  // the play's option backup).
  std::atomic<bool> rapid_mode{false};
  // The play switched its resolution ("vswitch_resolution"): the window of
  // cached segments starts over. The scheduler's next tick takes it.
  std::atomic<bool> resolution_switched{false};

  bool take_resolution_switched() { return resolution_switched.exchange(false); }
};

}  // namespace zorvi
