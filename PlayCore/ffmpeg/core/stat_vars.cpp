/*
 * Life-cycle steps of the statistics module, which change its state but leave counters and times
 * as they are.
 */
#include "PlayCore/ffmpeg/core/stat_vars.h"

namespace zorvi {

// A default ptime is not_a_date_time, which is_set would take for a set time.
stat_vars::stat_vars() : time_1(not_set()), time_2(not_set()), time_3(not_set()),
      playlist_request_time(not_set()), playlist_reply_time(not_set()) {}

int stat_vars::init(std::vector<std::string>&) {
  set_state(INITIALIZED);
  set_name("stat_vars");
  return 0;
}

int stat_vars::start() {
  set_state(STARTED);
  return 0;
}

int stat_vars::stop(int) {
  set_state(STOPPED);
  return 0;
}

int stat_vars::fini() {
  set_state(FINISHED);
  return 0;
}

}  // namespace zorvi
