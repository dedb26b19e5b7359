#pragma once
// Plays through the user's PulseAudio server (asynchronous API on a threaded
// main loop). One playback stream lives from open to close: a stop corks and
// flushes it, a pause corks it, so both are silent at once and nothing
// reconnects; the volume is the stream's own in the server, so it too is
// heard at once, whatever the server holds. Played frames come from the stream's own clock (what the
// server has read, less its sink's latency, interpolated), counted from the
// place in the stream where the run's first frame was written; they stand
// still while corked or starved.
//
// Only open waits for the server (to connect, not for the stream), and never
// past its deadline: a timer on the loop ends the wait when the server does
// not answer, and its stopper ends it at once. Every other call returns at
// once; a stream that is not ready, or a server that leaves a question
// unanswered, past the deadline while the stream plays counts as lost.
#include "platform/sound/sound_sink.h"

#include <atomic>
#include <chrono>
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
  void set_open_stopper(std::shared_ptr<open_stopper> stopper) override { stopper_ = std::move(stopper); }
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
  // The stream's volume in the server: heard at once, also for the sound
  // queued there.
  bool set_gain(double gain) override;
  bool lost() override { return lost_; }
  // The last open found a server that did not answer within the deadline
  // (rather than none at all).
  bool timed_out() const override { return timed_out_; }

 private:
  using clock = std::chrono::steady_clock;
  enum class wait_result { ready, failed, timed_out };
  // With the loop locked: waits until `state` says ready or failed, or the
  // deadline passes.
  wait_result wait_until(clock::time_point deadline, const std::function<wait_result()>& state);
  bool connect_stream();
  // With the loop locked:
  bool stream_ready() const;
  // The stream is ready: flushes it, plays, and asks where the run begins.
  bool begin_run();
  void close_stream();
  bool cork(bool on);
  // With the loop locked: gives the stream the volume of gain_.
  void apply_gain();
  // With the loop locked: asks the server for its timing unless a question
  // is open already.
  void ask_timing();
  // With the loop locked: an open question older than the deadline, while
  // the stream plays, loses the server.
  void check_server();
  void cancel_run_timing();
  static void on_stream_state(pa_stream*, void* self);
  static void on_writable(pa_stream*, size_t, void* self);
  static void on_underflow(pa_stream*, void* self);
  static void on_timing_update(pa_stream*, int, void* self);
  static void on_run_timing(pa_stream*, int, void* self);

  sound_format format_;
  std::shared_ptr<open_stopper> stopper_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  bool timed_out_ = false;
  std::atomic<bool> lost_{false};  // set on the loop's thread too
  int64_t played_ = 0;  // the caller's
  clock::time_point read_at_;  // when played_ was read from the stream's clock

  // Under the main loop's lock:
  bool corked_ = true;  // paused or stopped
  bool run_pending_ = false;  // started before the stream was ready
  double gain_ = 1.0;  // given to the stream once it is ready
  clock::time_point connecting_since_;
  int64_t written_ = 0;  // frames handed to the server in this run
  // The stream's clock at the run's first frame, from the server's first
  // answer after the run started.
  pa_operation* run_timing_ = nullptr;
  uint64_t run_base_usec_ = 0;
  bool run_base_known_ = false;
  // The run (re)started and the server has not yet said that it plays.
  bool starting_ = false;
  bool update_pending_ = false;  // a question about the timing is open
  clock::time_point asked_at_;
  clock::time_point answered_at_;  // the server's last sign of life

  std::mutex wake_mutex_;  // the wake-up is read on the main loop's thread
  std::function<void()> wake_;
};

}  // namespace platform
