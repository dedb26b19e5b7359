/*
 * Forwards printf-style log lines to engine_vlog, passing the variable arguments on as a va_list.
 */
#include "PlayCore/ffmpeg/net/net_log.h"

#include <cstdarg>

namespace zorvi {

void net_log(const platform::debug_origin& origin, unsigned level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  engine_vlog(origin, level, format, args);
  va_end(args);
}

}  // namespace zorvi
