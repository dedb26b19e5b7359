/*
 * Delivers debug texts to one process-wide handler, or to standard error while none is set.
 * debug_printf formats its text and then goes through debug_output, so both share one path. A
 * single mutex covers the handler and the delivery, so texts from several threads arrive one at a
 * time.
 */
#include "platform/debug/debug_output.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace platform {
namespace {

// Never destroyed: threads may still log while the process ends and runs the
// static destructors.
std::mutex& handler_mutex() {
  static std::mutex& m = *new std::mutex;
  return m;
}

debug_handler& current_handler() {
  static debug_handler& h = *new debug_handler;
  return h;
}

}  // namespace

void debug_output(const debug_origin& origin, const std::string& text) {
  // The lock is held while the handler runs, so a handler must not log through this channel or
  // call set_debug_handler.
  std::lock_guard<std::mutex> lock(handler_mutex());
  const debug_handler& handler = current_handler();
  if (handler) {
    handler(origin, text);
    return;
  }
  std::fprintf(stderr, "%s (%s:%d, %s)\n", text.c_str(), origin.file, origin.line, origin.function);
}

void debug_printf(const debug_origin& origin, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // vsnprintf uses up its argument list, so the measuring pass gets a copy.
  va_copy(copy, args);
  int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (needed > 0) {
    std::vector<char> buf(static_cast<size_t>(needed) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, args);
    text.assign(buf.data(), static_cast<size_t>(needed));
  }
  va_end(args);
  debug_output(origin, text);
}

debug_handler set_debug_handler(debug_handler handler) {
  std::lock_guard<std::mutex> lock(handler_mutex());
  debug_handler previous = std::move(current_handler());
  current_handler() = std::move(handler);
  return previous;
}

}  // namespace platform
