/*
 * Implements the sink interface with no hardware behind it: pausing, resuming and the played count
 * all go to the pacer, so position follows its clock.
 */
#pragma once
// A silent device that consumes sound at the clock's pace.
#include "platform/sound/clock_pacer.h"
#include "platform/sound/sound_sink.h"

namespace platform {

class sink_null : public sound_sink {
 public:
  const char* name() const override { return "null"; }
  bool open(const sound_format& format) override;
  bool start() override;
  // Leaves the pacer as it is; start() sets it going anew for the next run.
  void stop() override {}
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
  void close() override {}

 private:
  sound_format format_;
  clock_pacer pacer_;
};

}  // namespace platform
