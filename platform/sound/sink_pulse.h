#pragma once
// Plays through the user's PulseAudio server (asynchronous API on a threaded
// main loop). One playback stream lives from the first start to close: a
// stop corks and flushes it, a pause corks it, so both are silent at once
// and nothing reconnects. Played frames come from the stream's own clock
// (what the server has read, less its sink's latency, interpolated), counted
// from the place in the stream where the run's first frame was written; they
// stand still while corked or starved.
#include "platform/sound/sound_sink.h"

#include <functional>
#include <mutex>

struct pa_context;
struct pa_operation;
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
  bool pause() override { return cork(true); }
  bool resume() override { return cork(false); }
  size_t writable_bytes() override;
  size_t write(const uint8_t* data, size_t bytes) override;
  void play_queued() override;
  int64_t played_frames() override;
  void close() override;
  bool set_wakeup(std::function<void()> wake) override;

 private:
  bool wait_ready(bool for_stream);
  bool connect_stream();
  void close_stream();
  void wait_for(pa_operation* op);
  bool cork(bool on);
  // The stream's clock in microseconds; false before the server answered.
  bool stream_time(uint64_t& usec);
  // Where the stream's clock will stand when the run's first frame is heard.
  bool run_start_time(uint64_t& usec);
  static void on_writable(pa_stream*, size_t, void* self);
  static void on_timing_update(pa_stream*, int, void* self);

  sound_format format_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  uint64_t run_base_usec_ = 0;  // the stream's clock at the run's first frame
  bool run_base_known_ = false;
  bool corked_ = false;  // paused
  int64_t played_ = 0;
  int64_t written_ = 0;  // frames handed to the server in this run
  // Under the main loop's lock: the run (re)started and the server has not
  // yet said that it plays; an update of the timing is under way.
  bool starting_ = false;
  bool update_pending_ = false;
  std::mutex wake_mutex_;  // the wake-up is read on the main loop's thread
  std::function<void()> wake_;
};

}  // namespace platform
