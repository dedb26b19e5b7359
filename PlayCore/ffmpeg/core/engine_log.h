#pragma once
// The engine's one logging path. Every engine diagnostic is a line to the
// process logger at a level. The diagnostics that the system also sends to
// the toolkit's debug message channel carry log_debug_channel and go there
// too, with the source file, line and function that wrote them.
#include "commons/log_manager.h"
#include "platform/debug/debug_output.h"

#include <cstdarg>

namespace zorvi {

// The logger's levels; log_status carries the "ID_..." status lines and
// FFmpeg's messages.
constexpr unsigned log_debug = qel::common::LM_DEBUG;
constexpr unsigned log_info = qel::common::LM_INFO;
constexpr unsigned log_warn = qel::common::LM_WARNING;
constexpr unsigned log_error = qel::common::LM_ERROR;
constexpr unsigned log_status = qel::common::LM_STATUS;
// OR-ed into a level: the text also goes to the debug message channel.
constexpr unsigned log_debug_channel = 0x10000;
// OR-ed into a level: the text goes as it is, without a line end added
// (FFmpeg writes some lines in pieces).
constexpr unsigned log_as_is = 0x20000;

void engine_log(const platform::debug_origin& origin, unsigned level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void engine_vlog(const platform::debug_origin& origin, unsigned level, const char* format, va_list args);

}  // namespace zorvi

#define ENGINE_LOG(level, ...) ::zorvi::engine_log(PLATFORM_DEBUG_ORIGIN, (level), __VA_ARGS__)
