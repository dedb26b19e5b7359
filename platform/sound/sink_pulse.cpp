#include "platform/sound/sink_pulse.h"

#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>

#include <algorithm>

namespace platform {
namespace {

// How long the server may take to answer: to connect, to open the stream,
// or any question while the stream plays.
const auto kServerDeadline = std::chrono::milliseconds(3000);
// A playing stream that heard nothing from the server for this long asks.
const auto kQuietLimit = std::chrono::milliseconds(250);
// Between the server's answers the library runs the stream's clock on from
// the last one, also while the server itself does not run (a loaded machine
// can hold it up for most of a second): the count would run ahead of what
// was heard by as long, and the pictures with it. A playing stream asks
// once an answer is kAskAfter old, and its clock runs on no further than
// kRunOnAtMost past the server's last word.
const pa_usec_t kAskAfter = 100 * PA_USEC_PER_MSEC;
const pa_usec_t kRunOnAtMost = 300 * PA_USEC_PER_MSEC;
// The stream's clock is read at most this often: every reading costs the
// library's check for a fork (a system call), and a player asks several
// times in a row.
const auto kReadEvery = std::chrono::milliseconds(1);
// Sound queued in the server: as much as the player's one-second buffer
// holds, so that a busy machine that does not run the player's threads for
// most of a second leaves no gap (the server asks for more once kRequestMs
// have room: a smaller queue, say 300 ms, ran dry after 150 ms). Pause and
// stop never wait for it to play out (cork, flush), and the volume is the
// stream's own, applied where the queue is.
const int kTargetLatencyMs = 1000;
// The server asks for more once kRequestMs have room (fewer, larger requests
// wake fewer threads); playing starts (and restarts after a starved moment)
// once kStartMs are queued.
const int kRequestMs = 100;
const int kStartMs = 20;

bool sample_format_for(int bits, pa_sample_format_t& out) {
  switch (bits) {
    case 8: out = PA_SAMPLE_U8; return true;
    case 16: out = PA_SAMPLE_S16LE; return true;
    case 24: out = PA_SAMPLE_S24LE; return true;
    case 32: out = PA_SAMPLE_S32LE; return true;
    default: return false;
  }
}

void signal_loop(pa_threaded_mainloop* loop) { pa_threaded_mainloop_signal(loop, 0); }

void on_context_state(pa_context*, void* loop) { signal_loop(static_cast<pa_threaded_mainloop*>(loop)); }

void on_deadline(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* loop) {
  signal_loop(static_cast<pa_threaded_mainloop*>(loop));
}

void unref(pa_operation* op) {
  if (op) pa_operation_unref(op);
}

}  // namespace

sink_pulse::wait_result sink_pulse::wait_until(clock::time_point deadline,
                                               const std::function<wait_result()>& state) {
  // The state callbacks signal the loop when the server answers; the timer
  // signals it at the deadline when it does not.
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - clock::now()).count();
  pa_time_event* timer =
      pa_context_rttime_new(context_, pa_rtclock_now() + static_cast<pa_usec_t>(std::max<int64_t>(left, 0)),
                            on_deadline, loop_);
  wait_result result;
  while ((result = state()) == wait_result::timed_out && clock::now() < deadline) {
    if (stopper_ && stopper_->stopped()) {
      result = wait_result::failed;
      break;
    }
    pa_threaded_mainloop_wait(loop_);
  }
  if (timer) pa_threaded_mainloop_get_api(loop_)->time_free(timer);
  return result;
}

bool sink_pulse::open(const sound_format& format) {
  close();
  timed_out_ = false;
  pa_sample_format_t unused;
  if (format.rate <= 0 || format.channels <= 0 || format.channels > static_cast<int>(PA_CHANNELS_MAX) ||
      !sample_format_for(format.bits, unused))
    return false;
  format_ = format;
  gain_ = 1.0;
  const clock::time_point deadline = clock::now() + kServerDeadline;
  loop_ = pa_threaded_mainloop_new();
  if (!loop_) return false;
  context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "velor");
  if (!context_) {
    close();
    return false;
  }
  pa_context_set_state_callback(context_, on_context_state, loop_);
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
      pa_threaded_mainloop_start(loop_) < 0) {
    close();
    return false;
  }
  // A stop wakes the wait; the waker takes the loop's lock, so it is set and
  // cleared without it.
  pa_threaded_mainloop* loop = loop_;
  if (stopper_ && !stopper_->set_waker([loop] {
        pa_threaded_mainloop_lock(loop);
        signal_loop(loop);
        pa_threaded_mainloop_unlock(loop);
      })) {
    close();
    return false;
  }
  pa_threaded_mainloop_lock(loop_);
  const wait_result connected = wait_until(deadline, [this] {
    const pa_context_state_t s = pa_context_get_state(context_);
    if (s == PA_CONTEXT_READY) return wait_result::ready;
    return PA_CONTEXT_IS_GOOD(s) ? wait_result::timed_out : wait_result::failed;
  });
  timed_out_ = connected == wait_result::timed_out;
  const bool ready = connected == wait_result::ready && connect_stream();
  pa_threaded_mainloop_unlock(loop_);
  if (stopper_) stopper_->set_waker(nullptr);
  if (!ready) close();
  return ready;
}

bool sink_pulse::connect_stream() {
  // The stream gets ready while the caller goes on; a run started before
  // that begins once it is.
  pa_sample_spec sample_spec;
  sample_format_for(format_.bits, sample_spec.format);
  sample_spec.rate = static_cast<uint32_t>(format_.rate);
  sample_spec.channels = static_cast<uint8_t>(format_.channels);
  pa_channel_map map;
  pa_channel_map_init_extend(&map, sample_spec.channels, PA_CHANNEL_MAP_WAVEEX);

  const uint32_t frame = static_cast<uint32_t>(format_.frame_bytes());
  const auto bytes_of_ms = [&](int ms) { return static_cast<uint32_t>(format_.rate * ms / 1000) * frame; };
  pa_buffer_attr attr;
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.tlength = bytes_of_ms(kTargetLatencyMs);
  attr.prebuf = bytes_of_ms(kStartMs);
  attr.minreq = bytes_of_ms(kRequestMs);
  attr.fragsize = static_cast<uint32_t>(-1);

  stream_ = pa_stream_new(context_, "velor playback", &sample_spec, &map);
  if (!stream_) return false;
  pa_stream_set_state_callback(stream_, on_stream_state, this);
  pa_stream_set_write_callback(stream_, on_writable, this);
  pa_stream_set_underflow_callback(stream_, on_underflow, this);
  // Not monotonic: a corked stream's time leaves out the sink's latency, so
  // the library's own clamp would hold the clock still for that long after
  // every stop and restart (each seek), and the picture would follow a clock
  // that is off by it. played_frames() keeps a run's count from going back.
  auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_INTERPOLATE_TIMING |
                                              PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY |
                                              PA_STREAM_NOT_MONOTONIC);
  corked_ = true;
  connecting_since_ = clock::now();
  answered_at_ = connecting_since_;
  // A volume given at the connection is the stream's from its first sound:
  // the server does not put one it remembers in its place.
  pa_cvolume volume;
  pa_cvolume_set(&volume, sample_spec.channels, pa_sw_volume_from_linear(gain_));
  return pa_stream_connect_playback(stream_, nullptr, &attr, flags, &volume, nullptr) == 0;
}

void sink_pulse::on_stream_state(pa_stream* stream, void* self) {
  auto* sink = static_cast<sink_pulse*>(self);
  const pa_stream_state_t state = pa_stream_get_state(stream);
  if (state == PA_STREAM_READY) {
    sink->answered_at_ = clock::now();
    // The stream's volume is the player's, whatever the server remembers of
    // an earlier stream of ours (its stream-restore module would give that).
    sink->apply_gain();
    if (sink->run_pending_) sink->begin_run();
  } else if (!PA_STREAM_IS_GOOD(state)) {
    sink->lost_ = true;
  }
}

bool sink_pulse::stream_ready() const { return pa_stream_get_state(stream_) == PA_STREAM_READY; }

bool sink_pulse::start() {
  if (!stream_ || lost_) return false;
  pa_threaded_mainloop_lock(loop_);
  cancel_run_timing();
  run_base_known_ = false;
  written_ = 0;
  starting_ = true;
  corked_ = false;
  bool ok = true;
  if (stream_ready())
    ok = begin_run();
  else
    run_pending_ = true;
  pa_threaded_mainloop_unlock(loop_);
  played_ = 0;
  read_at_ = {};
  return ok;
}

bool sink_pulse::begin_run() {
  run_pending_ = false;
  // Nothing of an earlier run stays queued.
  pa_operation* flush = pa_stream_flush(stream_, nullptr, nullptr);
  pa_operation* uncork = pa_stream_cork(stream_, 0, nullptr, nullptr);
  const bool ok = flush && uncork;
  unref(flush);
  unref(uncork);
  // The run's clock starts from the server's own answer, not a guess; the
  // question goes after the flush, so the answer tells where this run begins.
  run_timing_ = pa_stream_update_timing_info(stream_, on_run_timing, this);
  return ok;
}

void sink_pulse::on_run_timing(pa_stream* stream, int success, void* self) {
  // On the main loop's thread. What this run wrote went out after the
  // question; the library counts it into the answer's write index.
  auto* sink = static_cast<sink_pulse*>(self);
  pa_operation_unref(sink->run_timing_);
  sink->run_timing_ = nullptr;
  sink->answered_at_ = clock::now();
  const pa_timing_info* timing = pa_stream_get_timing_info(stream);
  if (!success || !timing || timing->write_index_corrupt) return;
  const int64_t start = timing->write_index - sink->written_ * sink->format_.frame_bytes();
  if (start < 0) return;
  sink->run_base_usec_ = pa_bytes_to_usec(static_cast<uint64_t>(start), pa_stream_get_sample_spec(stream));
  sink->run_base_known_ = true;
}

void sink_pulse::cancel_run_timing() {
  if (!run_timing_) return;
  pa_operation_cancel(run_timing_);
  pa_operation_unref(run_timing_);
  run_timing_ = nullptr;
}

void sink_pulse::stop() {
  if (!stream_) return;
  pa_threaded_mainloop_lock(loop_);
  corked_ = true;
  run_pending_ = false;
  cancel_run_timing();
  if (stream_ready()) {
    unref(pa_stream_cork(stream_, 1, nullptr, nullptr));
    unref(pa_stream_flush(stream_, nullptr, nullptr));
  }
  pa_threaded_mainloop_unlock(loop_);
}

void sink_pulse::close_stream() {
  if (!stream_) return;
  pa_threaded_mainloop_lock(loop_);
  cancel_run_timing();
  pa_stream_set_state_callback(stream_, nullptr, nullptr);
  pa_stream_set_write_callback(stream_, nullptr, nullptr);
  pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
  pa_stream_disconnect(stream_);
  pa_stream_unref(stream_);
  stream_ = nullptr;
  pa_threaded_mainloop_unlock(loop_);
}

bool sink_pulse::cork(bool on) {
  if (!stream_ || lost_) return false;
  pa_threaded_mainloop_lock(loop_);
  if (!on) starting_ = true;
  corked_ = on;
  bool ok = true;
  if (stream_ready()) {
    pa_operation* op = pa_stream_cork(stream_, on ? 1 : 0, nullptr, nullptr);
    ok = op != nullptr;
    unref(op);
  } else if (run_pending_ || !on) {
    // The run has not begun on the server: it begins when the stream is
    // ready, unless paused by then.
    run_pending_ = !on;
  }
  pa_threaded_mainloop_unlock(loop_);
  read_at_ = {};
  return ok;
}

bool sink_pulse::set_wakeup(std::function<void()> wake) {
  std::lock_guard<std::mutex> guard(wake_mutex_);
  wake_ = std::move(wake);
  return true;
}

bool sink_pulse::set_gain(double gain) {
  if (!stream_ || lost_) return false;
  pa_threaded_mainloop_lock(loop_);
  gain_ = gain;
  if (stream_ready()) apply_gain();
  pa_threaded_mainloop_unlock(loop_);
  return true;
}

void sink_pulse::apply_gain() {
  pa_cvolume volume;
  pa_cvolume_set(&volume, static_cast<unsigned>(format_.channels), pa_sw_volume_from_linear(gain_));
  unref(pa_context_set_sink_input_volume(context_, pa_stream_get_index(stream_), &volume, nullptr, nullptr));
}

void sink_pulse::on_writable(pa_stream*, size_t, void* self) {
  auto* sink = static_cast<sink_pulse*>(self);
  sink->answered_at_ = clock::now();
  std::lock_guard<std::mutex> guard(sink->wake_mutex_);
  if (sink->wake_) sink->wake_();
}

void sink_pulse::on_underflow(pa_stream*, void* self) {
  // The server has taken all that was written: its answer tells when the
  // sink has played it (played_frames).
  static_cast<sink_pulse*>(self)->ask_timing();
}

size_t sink_pulse::writable_bytes() {
  if (!stream_ || lost_) return 0;
  pa_threaded_mainloop_lock(loop_);
  size_t n = pa_stream_writable_size(stream_);
  pa_threaded_mainloop_unlock(loop_);
  if (n == static_cast<size_t>(-1)) return 0;
  return n - n % static_cast<size_t>(format_.frame_bytes());
}

size_t sink_pulse::write(const uint8_t* data, size_t bytes) {
  if (!stream_ || lost_) return 0;
  bytes -= bytes % static_cast<size_t>(format_.frame_bytes());
  if (bytes == 0) return 0;
  pa_threaded_mainloop_lock(loop_);
  const int rc = pa_stream_write(stream_, data, bytes, nullptr, 0, PA_SEEK_RELATIVE);
  if (rc == 0) written_ += static_cast<int64_t>(bytes) / format_.frame_bytes();
  pa_threaded_mainloop_unlock(loop_);
  return rc == 0 ? bytes : 0;
}

void sink_pulse::play_queued() {
  if (!stream_ || lost_) return;
  pa_threaded_mainloop_lock(loop_);
  unref(pa_stream_trigger(stream_, nullptr, nullptr));
  pa_threaded_mainloop_unlock(loop_);
}

void sink_pulse::ask_timing() {
  if (update_pending_) return;
  if (pa_operation* op = pa_stream_update_timing_info(stream_, on_timing_update, this)) {
    update_pending_ = true;
    asked_at_ = clock::now();
    pa_operation_unref(op);
  }
}

void sink_pulse::on_timing_update(pa_stream*, int, void* self) {
  auto* sink = static_cast<sink_pulse*>(self);
  sink->update_pending_ = false;
  sink->answered_at_ = clock::now();
}

void sink_pulse::check_server() {
  if (corked_) return;
  const clock::time_point now = clock::now();
  if (!stream_ready()) {
    if (now - connecting_since_ > kServerDeadline) lost_ = true;
    return;
  }
  if (now - answered_at_ > kQuietLimit) ask_timing();
  if (update_pending_ && answered_at_ < asked_at_ && now - asked_at_ > kServerDeadline) lost_ = true;
}

int64_t sink_pulse::played_frames() {
  if (!stream_ || lost_) return played_;
  const clock::time_point read_at = clock::now();
  if (read_at - read_at_ < kReadEvery) return played_;
  read_at_ = read_at;
  pa_threaded_mainloop_lock(loop_);
  check_server();
  // A corked stream's clock leaves out the sink's latency: it stands ahead
  // of what was heard until the stream plays again. Before the server's
  // answer to the run's start, nothing of the run was heard.
  pa_usec_t now = 0;
  const bool ticking = !corked_ && !run_timing_ && pa_stream_get_time(stream_, &now) == 0;
  const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
  // Frames at the end of what was written that the sink still holds, once
  // the server has read all of it; -1 before.
  int64_t held = -1;
  if (ticking && timing) {
    // The clock moves between the server's answers only once an answer said
    // the stream plays; until then (a start, a resume) it is asked anew at
    // once, so that the first sound is seen when it is heard, not up to
    // 100 ms later with the next regular answer.
    if (starting_ && timing->playing) starting_ = false;
    if (starting_) ask_timing();
    // The server's last word, run on no further than kRunOnAtMost: what it
    // read then, less what its sink held.
    if (timing->playing && !timing->read_index_corrupt) {
      const pa_usec_t age = pa_timeval_age(&timing->timestamp);
      if (age > kAskAfter) ask_timing();
      if (age > kRunOnAtMost) {
        const pa_usec_t read = pa_bytes_to_usec(static_cast<uint64_t>(std::max<int64_t>(timing->read_index, 0)),
                                                pa_stream_get_sample_spec(stream_)) +
                               timing->transport_usec;
        const pa_usec_t heard = read > timing->sink_usec ? read - timing->sink_usec : 0;
        now = std::min(now, heard + kRunOnAtMost);
      }
    }
    // The server's clock stops where it read the last of the sound, and
    // counts the sink's latency off a little early (its transport time):
    // the sound is heard to its end once the sink played what it held at
    // the answer that said all was read. The end counts no sooner, since a
    // stop or flush then takes back what the sink holds.
    if (!timing->playing && !timing->read_index_corrupt && !timing->write_index_corrupt &&
        timing->read_index >= timing->write_index) {
      const int64_t left_usec =
          static_cast<int64_t>(timing->sink_usec) - static_cast<int64_t>(pa_timeval_age(&timing->timestamp));
      held = left_usec > 0 ? (left_usec * format_.rate + 999999) / 1000000 : 0;
    }
  }
  if (ticking && !run_base_known_) {
    // The answer to the run's start did not tell where it began: nothing was
    // played before the first reading of the clock.
    run_base_usec_ = now;
    run_base_known_ = true;
  }
  const int64_t written = written_;
  int64_t played = 0;
  if (ticking) {
    if (held >= 0) {
      played = written - std::min(held, written);
    } else if (starting_) {
      // Until the server says the run plays, the library's clock runs on by
      // itself (from the stream's making, the time it stood corked included)
      // while nothing was read yet: nothing more was heard.
      played = played_;
    } else {
      played = now > run_base_usec_
                   ? static_cast<int64_t>((now - run_base_usec_) * static_cast<uint64_t>(format_.rate) / 1000000)
                   : 0;
      if (played >= written) {
        // The clock says all is heard before the server said it read all.
        played = written - 1;
        ask_timing();
      }
    }
  }
  pa_threaded_mainloop_unlock(loop_);
  if (played > played_) played_ = played;
  return played_;
}

void sink_pulse::close() {
  close_stream();
  if (loop_) pa_threaded_mainloop_stop(loop_);
  if (context_) {
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
  }
  if (loop_) {
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
  }
  lost_ = false;
}

}  // namespace platform
