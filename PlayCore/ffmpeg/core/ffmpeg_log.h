#pragma once
// FFmpeg's log output routed into the process-wide logger: messages of level
// information and more important become status records (level 0x20); debug
// and verbose messages are dropped.
#include <cstdarg>

namespace zorvi {

// Longest FFmpeg message kept; longer ones are cut.
constexpr int ffmpeg_log_max_chars = 40959;

// The av_log callback.
void ffmpeg_log_callback(void* object, int level, const char* format, va_list args);
// Installs it (av_log_set_callback).
void route_ffmpeg_log();

}  // namespace zorvi
