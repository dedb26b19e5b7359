#include "PlayCore/ffmpeg/play/play_log.h"

#include "commons/log_manager.h"
#include "commons/singleton.h"

#include <cstdio>

namespace zorvi {

void play_log(int level, const char* fmt, ...) {
  char line[4096];
  va_list ap;
  va_start(ap, fmt);
  const int n = std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  // One record per line: texts without their own line end get one.
  const bool ended = n > 0 && n < static_cast<int>(sizeof line) && line[n - 1] == '\n';
  qel::common::Singleton<qel::common::Log_Manager>::instance()->log(static_cast<unsigned>(level), ended ? "%s" : "%s\n",
                                                                    line);
}

}  // namespace zorvi
