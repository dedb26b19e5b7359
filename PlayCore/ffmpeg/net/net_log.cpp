#include "PlayCore/ffmpeg/net/net_log.h"

#include "PlayCore/ffmpeg/core/engine_log.h"

#include <cstdarg>

namespace zorvi {

void net_log(unsigned level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  engine_vlog(PLATFORM_DEBUG_ORIGIN, level, format, args);
  va_end(args);
}

}  // namespace zorvi
