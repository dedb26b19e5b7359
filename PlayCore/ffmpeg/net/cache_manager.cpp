/*
 * Walks the module through its start-up states and names it; the arguments are ignored.
 */
#include "PlayCore/ffmpeg/net/cache_manager.h"

namespace zorvi {

int cache_manager::init(std::vector<std::string>&) {
  set_state(INITIALIZING);
  set_name("cacher");
  set_state(INITIALIZED);
  return 0;
}

int cache_manager::start() {
  set_state(STARTED);
  return 0;
}

}  // namespace zorvi
