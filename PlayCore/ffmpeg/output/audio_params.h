#pragma once
// Sample rate, channel layout and sample format of an audio stream or of
// what the audio output takes.
extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

namespace zorvi {

struct audio_params {
  int freq = 0;
  int channels = 0;
  AVChannelLayout ch_layout{};
  AVSampleFormat fmt = AV_SAMPLE_FMT_NONE;
  int frame_size = 0;     // bytes of one sample frame
  int bytes_per_sec = 0;

  audio_params() = default;
  audio_params(const audio_params& o) { *this = o; }
  audio_params& operator=(const audio_params& o) {
    if (this == &o) return *this;
    freq = o.freq;
    channels = o.channels;
    av_channel_layout_uninit(&ch_layout);
    av_channel_layout_copy(&ch_layout, &o.ch_layout);
    fmt = o.fmt;
    frame_size = o.frame_size;
    bytes_per_sec = o.bytes_per_sec;
    return *this;
  }
  ~audio_params() { av_channel_layout_uninit(&ch_layout); }
};

}  // namespace zorvi
