#pragma once
// The units that pass between a play context's threads: compressed packets,
// decoded frames and subtitles, and bare in-band markers.
#include "PlayCore/ffmpeg/output/audio_params.h"
#include "PlayCore/ffmpeg/output/video_picture.h"

#include <cstdint>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace zorvi {

// What a payload means to the thread that takes it.
enum payload_kind : int {
  kind_data = 0,
  kind_flush = 1,
  kind_segment_switch = 2,  // take the demuxer's new format context
  kind_open_stream = 3,
  kind_close_stream = 4,
  kind_audio_open = 5,      // handled by the audio render thread
  kind_stream_index = 7,
};

// What the payload holds.
enum payload_type : int {
  type_none = 0,
  type_packet = 1,         // av_packet
  type_ffmpeg_frame = 2,   // data is an AVFrame (2 and 3)
  type_ffmpeg_frame2 = 3,
  type_frame = 4,          // av_frame
  type_ffmpeg_packet = 5,  // data is an AVPacket (5 and 6)
  type_ffmpeg_packet2 = 6,
  type_subtitle = 7,       // av_subtitle
};

// A stream index that names no stream.
constexpr int no_stream = -1;

class av_frame;

class payload {
 public:
  // A bare payload; `data` is taken over and released by the rules of `type`.
  payload(int kind, int type = type_none, void* data = nullptr);
  // A marker carrying a stream index (open, close, stream-index markers).
  static std::unique_ptr<payload> stream_marker(int kind, int stream_index);
  virtual ~payload();
  payload(const payload&) = delete;
  payload& operator=(const payload&) = delete;

  // Byte size counted by the queues.
  virtual int size() const { return size_bytes; }

  // The stream index of a marker made by stream_marker, else no_stream.
  int stream_index() const;
  av_frame* as_frame();

  int kind;
  int type;
  int size_bytes = 0;
  int serial = 0;
  void* data;
};

// The audio decoder's open hands the audio render thread, with its
// audio-open marker, what the output is opened with and the averaging limits
// of the audio sync; those fields of the play context belong to the render
// thread, which takes them over when the marker reaches it.
struct audio_setup {
  audio_params target;
  int hw_buf_size = 0;
  double diff_avg_coef = 0.0;
  double diff_threshold = 0.0;
};

class audio_open_marker : public payload {
 public:
  explicit audio_open_marker(const audio_setup& s) : payload(kind_audio_open), setup(s) {}
  audio_setup setup;
};

// A compressed packet; the demux thread fills one per packet read. No data,
// size 0 and a stream index make the null packet that drains a decoder.
class av_packet : public payload {
 public:
  av_packet();
  ~av_packet() override;
  int size() const override;
  AVPacket* pkt;  // from av_packet_alloc, never null after construction
};

// A decoded frame with its time; video frames also carry a picture copy.
class av_frame : public payload {
 public:
  av_frame();
  ~av_frame() override;

  // Copies the planes of `src` into an image owned by this payload and fills
  // the picture block; -1 when the source has no picture or allocation fails.
  int copy_picture(const AVFrame* src);
  // The same without copying: the picture shows the planes of a new
  // reference to `src`, held in `frame`.
  int share_picture(const AVFrame* src);

  AVFrame* frame;  // owned
  VideoPicture picture;
  double pts = 0.0;       // seconds
  double duration = 0.0;  // seconds
  int64_t pos = 0;
  int sar_num = 0;
  int sar_den = 0;
  int width = 0;          // copied into the picture's display size
  int height = 0;

 private:
  void free_image();
  void fill_picture(const AVFrame* src);
  bool shared_image_ = false;
};

// A decoded subtitle.
class av_subtitle : public payload {
 public:
  av_subtitle();
  ~av_subtitle() override;
  AVSubtitle sub;
  double pts = 0.0;
};

}  // namespace zorvi
