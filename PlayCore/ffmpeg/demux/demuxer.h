#pragma once
// The demuxer interface the play context's demux thread drives.
#include "PlayCore/ffmpeg/play/play_context_closure.h"

#include <cstdint>
#include <memory>
#include <string>

struct AVPacket;

namespace zorvi {

class demuxer : public play_context_closure {
 public:
  ~demuxer() override = default;
  // Reopens the media at segment n into format-context slot n.
  virtual int open(int n) = 0;
  // First open of the media: 0, -11 without a source, -1 on failure.
  virtual int open() = 0;
  // The next packet: 0, AVERROR_EOF at the end, else negative.
  virtual int read(AVPacket* pkt) = 0;
  // Seeks to `t` microseconds.
  virtual int seek(int64_t t) = 0;
  virtual int close() = 0;
};

// The duration line posted after opening: "  Duration: HH:MM:SS.hh, start:
// %f, bitrate: %d kb/s" from microseconds (no duration: all zeros).
std::string duration_line(int64_t duration, double start, int64_t bit_rate);

// Type 0 or 1 gives the FFmpeg demuxer, anything else null.
std::unique_ptr<demuxer> create_demuxer(int type);

}  // namespace zorvi
