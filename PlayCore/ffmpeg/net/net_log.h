#pragma once
// Log lines of the network layer. One seam over the process logger, so that a
// build of the parsers alone (the fuzz targets) can supply a silent one.
namespace zorvi {

// printf-style line at a logger level (qel::common::LM_DEBUG, LM_INFO, ...);
// the caller ends the text with "\n".
void net_log(unsigned level, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace zorvi
