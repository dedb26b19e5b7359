#pragma once
// Log lines of the play context and its components.
#include <cstdarg>

namespace zorvi {

enum play_log_level : int {
  log_debug = 1,
  log_info = 2,
  log_warn = 4,
  log_error = 8,
  log_status = 0x20,  // "ID_..." status lines and FFmpeg's messages
};

void play_log(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

}  // namespace zorvi
