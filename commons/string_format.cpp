/*
 * Formats into a 256-byte stack buffer and runs a second pass straight into the string only when
 * the text does not fit; a formatting error gives an empty string.
 */
#include "commons/string_format.h"

#include <cstdarg>
#include <cstdio>

namespace qel {
namespace utils {

std::string format_string(const char* format, ...) {
  char small[256];
  va_list args;
  va_start(args, format);
  va_list again;
  // The first pass uses up args, so a second one needs its own copy.
  va_copy(again, args);
  const int needed = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  std::string text;
  if (needed < 0) {
    va_end(again);
    return text;
  }
  if (static_cast<size_t>(needed) < sizeof small) {
    text.assign(small, static_cast<size_t>(needed));
  } else {
    // The extra byte holds the terminator: 300 characters need 301 bytes, then the size drops back
    // to 300.
    text.resize(static_cast<size_t>(needed) + 1);
    std::vsnprintf(&text[0], text.size(), format, again);
    text.resize(static_cast<size_t>(needed));
  }
  va_end(again);
  return text;
}

}  // namespace utils
}  // namespace qel
