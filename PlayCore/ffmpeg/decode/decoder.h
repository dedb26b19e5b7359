#pragma once
// The decoder interface the play context's decoder threads drive, and the
// factories of the FFmpeg decoders.
#include "PlayCore/ffmpeg/play/play_context_closure.h"

#include <cstdint>
#include <memory>

namespace zorvi {

class payload;

class decoder : public play_context_closure {
 public:
  ~decoder() override = default;
  // Opens stream `stream` of the decoder's format-context slot: 0 or negative.
  virtual int open(int stream) = 0;
  // Handles one payload from the packet queue: markers and packets.
  virtual int decode(payload* p) = 0;
  virtual int close() = 0;
  int stream_index() const { return stream_index_; }

 protected:
  int stream_index_ = -1;
};

class audio_decoder : public decoder {};

class video_decoder : public decoder {
 public:
  // The demux thread hands over its seek target here.
  virtual void set_pair(int first, int second) = 0;
  // The decoder's counts of faulty decoding and presentation time stamps,
  // readable from any thread.
  virtual void faulty_timestamps(int64_t& dts, int64_t& pts) const = 0;
};

class subtitle_decoder : public decoder {};

// Kind/type 0 gives the FFmpeg decoder, anything else null.
std::unique_ptr<audio_decoder> create_audio_decoder(int kind);
std::unique_ptr<video_decoder> create_video_decoder(int type);
std::unique_ptr<subtitle_decoder> create_subtitle_decoder(int type);

}  // namespace zorvi
