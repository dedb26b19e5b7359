/*
 * Formats a message into a fixed buffer, cutting it at 4095 characters, and hands it to the
 * process-wide log manager.
 */
#include "PlayCore/ffmpeg/play_log.h"

#include "commons/log_manager.h"
#include "commons/singleton.h"

#include <cstdio>

namespace zorvi {

void play_log(int level, const char* fmt, ...) {
  char line[4096];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  // Passed through "%s" so that a percent sign in the finished text is not read as a format.
  qel::common::Singleton<qel::common::Log_Manager>::instance()->log(static_cast<unsigned>(level), "%s", line);
}

}  // namespace zorvi
