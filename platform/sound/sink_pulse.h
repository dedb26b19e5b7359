#pragma once
// Plays through the user's PulseAudio server (asynchronous API on a threaded
// main loop). Played frames = frames handed minus the stream's interpolated
// latency.
#include "platform/sound/sound_sink.h"

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

namespace platform {

class sink_pulse : public sound_sink {
 public:
  ~sink_pulse() override { close(); }
  const char* name() const override { return "pulse"; }
  bool open(const sound_format& format) override;
  bool start() override;
  void stop() override;
  // What reached the server plays on; the queue is kept for resume.
  bool pause(int64_t& keep) override {
    keep = handed_bytes_ / format_.frame_bytes();
    return cork(true);
  }
  bool resume() override { return cork(false); }
  size_t writable_bytes() override;
  size_t write(const uint8_t* data, size_t bytes) override;
  int64_t played_frames() override;
  void close() override;

 private:
  bool wait_ready(bool for_stream);
  bool cork(bool on);

  sound_format format_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  int64_t handed_bytes_ = 0;
  int64_t played_ = 0;
};

}  // namespace platform
