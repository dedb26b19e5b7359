/*
 * Formats a printf-style message into a local buffer, then passes it to the installed handler or,
 * when there is none, to stderr. One mutex covers both delivery and replacement of the handler.
 */
#include "PlayCore/ffmpeg/debug_output.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace zorvi {
namespace {

std::mutex& handler_mutex() {
  static std::mutex m;
  return m;
}

debug_handler& current_handler() {
  static debug_handler h;
  return h;
}

}  // namespace

void debug_output(const char* file, int line, const char* function, const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  debug_message msg{file, line, function, buffer};
  std::lock_guard<std::mutex> lock(handler_mutex());
  if (current_handler()) {
    // The handler runs with the mutex held, so it must not call debug_output or set_debug_handler
    // itself.
    current_handler()(msg);
  } else {
    std::fputs(buffer, stderr);
  }
}

debug_handler set_debug_handler(debug_handler handler) {
  std::lock_guard<std::mutex> lock(handler_mutex());
  debug_handler old = std::move(current_handler());
  current_handler() = std::move(handler);
  return old;
}

}  // namespace zorvi
