#pragma once
// Log lines of the network layer. One seam over the process logger, so that a
// build of the parsers alone (the fuzz targets) can supply a silent one.
#include "PlayCore/ffmpeg/core/engine_log.h"

namespace zorvi {

// printf-style line at a logger level (qel::common::LM_DEBUG, LM_INFO, ...),
// written from origin as engine_log writes; the caller ends the text with "\n".
void net_log(const platform::debug_origin& origin, unsigned level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace zorvi

#define NET_LOG(level, ...) ::zorvi::net_log(PLATFORM_DEBUG_ORIGIN, (level), __VA_ARGS__)
