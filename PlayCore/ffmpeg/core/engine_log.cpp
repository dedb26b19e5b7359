#include "PlayCore/ffmpeg/core/engine_log.h"

#include "commons/log_manager.h"
#include "commons/singleton.h"

#include <cstdio>
#include <string>

namespace zorvi {

void engine_vlog(const platform::debug_origin& origin, unsigned level, const char* format, va_list args) {
  auto* logger = qel::common::Singleton<qel::common::Log_Manager>::instance();
  const unsigned logger_level = level & ~(log_debug_channel | log_as_is);
  // Nothing is formatted for a level the logger does not write.
  if (!(level & log_debug_channel) && (logger_level & logger->level_mask) == 0) return;
  char stack[4096];
  std::string heap;
  const char* line = stack;
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(stack, sizeof stack, format, args);
  if (n >= static_cast<int>(sizeof stack)) {  // a long text is written whole
    heap.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(&heap[0], heap.size(), format, again);
    line = heap.c_str();
  }
  va_end(again);
  if (logger_level) {
    // One record per line: texts without their own line end get one.
    const bool ended = (level & log_as_is) || (n > 0 && line[n - 1] == '\n');
    logger->log(logger_level, ended ? "%s" : "%s\n", line);
  }
  if (level & log_debug_channel) platform::debug_output(origin, line);
}

void engine_log(const platform::debug_origin& origin, unsigned level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  engine_vlog(origin, level, format, args);
  va_end(args);
}

}  // namespace zorvi
