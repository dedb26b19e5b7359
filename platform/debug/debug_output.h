#pragma once
// The debug message channel (stands for OutputDebugString and the toolkit's
// debug channel): texts with the source file, line and function that wrote
// them. The application forwards them to its toolkit; tests capture them.
#include <functional>
#include <string>

namespace platform {

struct debug_origin {
  const char* file;
  int line;
  const char* function;
};

using debug_handler = std::function<void(const debug_origin&, const std::string& text)>;

// Writes one text to the installed handler (standard error when none is set).
void debug_output(const debug_origin& origin, const std::string& text);
// printf-style form of debug_output.
void debug_printf(const debug_origin& origin, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Installs a handler and returns the previous one; an empty handler restores
// the standard-error default.
debug_handler set_debug_handler(debug_handler handler);

}  // namespace platform

#define PLATFORM_DEBUG_ORIGIN (::platform::debug_origin{__FILE__, __LINE__, __func__})
#define PLATFORM_DEBUG(text) ::platform::debug_output(PLATFORM_DEBUG_ORIGIN, (text))
#define PLATFORM_DEBUGF(...) ::platform::debug_printf(PLATFORM_DEBUG_ORIGIN, __VA_ARGS__)
