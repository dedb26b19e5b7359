#pragma once
// The requests an online source makes of itself: a cache check answered on
// its I/O thread, and one byte range of one segment to download.
#include "PlayCore/ffmpeg/source/source_request.h"

#include <cstdint>
#include <string>

namespace zorvi {

class source_async_check_cache_ctx : public source_async_context {
 public:
  int segment = 0;
  int64_t offset = 0;
  int length = 0;  // the answer: bytes cached contiguously from offset
};

class source_async_read_ctx : public source_async_context {
 public:
  // skip_accelerator is the negation of use_accelerator.
  explicit source_async_read_ctx(int use_accelerator = 1) : skip_accelerator(!use_accelerator) {}

  int64_t first = 0;    // first byte of the range
  int64_t last = 0;     // last byte, inclusive; -1: to the end of the segment
  int64_t current = 0;  // next byte expected
  int segment = 0;
  std::string url;       // where the request went; empty at first
  int skip_accelerator;  // 1: the accelerator failed for this segment
  uint8_t first_data = 0;  // set when the first reply bytes were stored
  // A reply that ignored the asked range (the whole segment, or a range
  // from an earlier byte) is read on as the segment's one stream, paced by
  // the download window, to the segment's end.
  bool streamed = false;
  int64_t reply_at = 0;  // the segment offset of the reply's next byte
  int64_t dropped = 0;   // reply bytes before `current`, not stored
};

}  // namespace zorvi
