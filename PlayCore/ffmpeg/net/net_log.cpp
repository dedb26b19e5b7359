#include "PlayCore/ffmpeg/net/net_log.h"

#include "commons/log_manager.h"

#include <cstdarg>
#include <cstdio>

namespace zorvi {

void net_log(unsigned level, const char* format, ...) {
  auto* logger = qel::common::Singleton<qel::common::Log_Manager>::instance();
  if ((level & logger->level_mask) == 0) return;
  char text[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  logger->log(level, "%s", text);
}

}  // namespace zorvi
