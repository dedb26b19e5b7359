#pragma once
// One segment of segmented online media. A local file is one segment that
// starts at 0 seconds.
#include <cstdint>
#include <string>

namespace zorvi {

struct segment_info {
  int nth = -1;
  int64_t duration = 0;   // whole seconds
  double start = 0.0;     // seconds from the start of the whole media
  int64_t size = 0;       // bytes
  int64_t offset = 0;     // byte offset in the whole stream
  std::string fid;
  std::string url;
  std::string cdn_address;
};

}  // namespace zorvi
