#include "PlayCore/ffmpeg/core/ffmpeg_log.h"
#include "PlayCore/ffmpeg/core/engine_log.h"

#include "commons/log_manager.h"

#include <cstdio>

extern "C" {
#include <libavutil/log.h>
}

namespace zorvi {

void ffmpeg_log_callback(void*, int level, const char* format, va_list args) {
  if (level > AV_LOG_INFO || !format) return;
  // FFmpeg logs from its own threads: one buffer per thread.
  thread_local char text[ffmpeg_log_max_chars + 1];
  std::vsnprintf(text, sizeof text, format, args);
  ENGINE_LOG(log_status | log_as_is, "%s", text);
}

void route_ffmpeg_log() { av_log_set_callback(ffmpeg_log_callback); }

}  // namespace zorvi
