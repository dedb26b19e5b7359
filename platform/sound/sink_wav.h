#pragma once
// A device paced by the clock that records what it plays into a WAV file
// (PCM, the buffer's format), for tests. Sound is written as it is handed
// over; what a stop drops unplayed is cut off again.
#include "platform/sound/clock_pacer.h"
#include "platform/sound/sound_sink.h"

#include <cstdio>
#include <string>

namespace platform {

class sink_wav : public sound_sink {
 public:
  explicit sink_wav(std::string path) : path_(std::move(path)) {}
  ~sink_wav() override { close(); }
  const char* name() const override { return "wav"; }
  bool open(const sound_format& format) override;
  bool start() override;
  void stop() override;
  bool pause() override {
    pacer_.pause();
    return true;
  }
  bool resume() override {
    pacer_.resume();
    return true;
  }
  size_t writable_bytes() override;
  size_t write(const uint8_t* data, size_t bytes) override;
  int64_t played_frames() override { return pacer_.played_frames(); }
  void close() override;

 private:
  void write_header();
  void truncate_run(int64_t frames);

  std::string path_;
  sound_format format_;
  clock_pacer pacer_;
  std::FILE* file_ = nullptr;
  uint32_t data_bytes_ = 0;
  uint32_t run_base_bytes_ = 0;  // data written before this run
};

}  // namespace platform
