#include "PlayCore/ffmpeg/play_log.h"

#include <cstdio>
#include <cstdlib>

namespace zorvi {

namespace {

bool to_stderr() {
  static const bool on = std::getenv("VELOR_PLAY_LOG") != nullptr;
  return on;
}

void vwrite(const char* prefix, const char* fmt, va_list ap) {
  if (!to_stderr()) return;
  char line[4096];
  std::vsnprintf(line, sizeof line, fmt, ap);
  std::fprintf(stderr, "%s%s\n", prefix, line);
}

}  // namespace

void play_log(int level, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vwrite(level == log_status ? "[stat] " : "[play] ", fmt, ap);
  va_end(ap);
}

}  // namespace zorvi
