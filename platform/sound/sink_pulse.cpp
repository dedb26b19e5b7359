#include "platform/sound/sink_pulse.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>

namespace platform {
namespace {

const int kConnectTimeoutMs = 3000;
// Sound queued in the server: enough to ride out a busy machine; pause and
// stop never wait for it to play out (cork, flush).
const int kTargetLatencyMs = 300;
// The server asks for more every kRequestMs; playing starts (and restarts
// after a starved moment) once kStartMs are queued.
const int kRequestMs = 20;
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

void on_context_state(pa_context*, void* loop) {
  signal_loop(static_cast<pa_threaded_mainloop*>(loop));
}

void on_stream_state(pa_stream*, void* loop) {
  signal_loop(static_cast<pa_threaded_mainloop*>(loop));
}

void on_done(pa_stream*, int, void* loop) { signal_loop(static_cast<pa_threaded_mainloop*>(loop)); }

}  // namespace

bool sink_pulse::wait_ready(bool for_stream) {
  // Called with the loop locked; the state callbacks wake us.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectTimeoutMs);
  for (;;) {
    if (for_stream) {
      pa_stream_state_t s = pa_stream_get_state(stream_);
      if (s == PA_STREAM_READY) return true;
      if (!PA_STREAM_IS_GOOD(s)) return false;
    } else {
      pa_context_state_t s = pa_context_get_state(context_);
      if (s == PA_CONTEXT_READY) return true;
      if (!PA_CONTEXT_IS_GOOD(s)) return false;
    }
    if (std::chrono::steady_clock::now() > deadline) return false;
    pa_threaded_mainloop_wait(loop_);
  }
}

bool sink_pulse::open(const sound_format& format) {
  close();
  pa_sample_format_t unused;
  if (format.rate <= 0 || format.channels <= 0 || format.channels > static_cast<int>(PA_CHANNELS_MAX) ||
      !sample_format_for(format.bits, unused))
    return false;
  format_ = format;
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
  pa_threaded_mainloop_lock(loop_);
  bool ready = wait_ready(false);
  pa_threaded_mainloop_unlock(loop_);
  if (!ready) close();
  return ready;
}

bool sink_pulse::connect_stream() {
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
  pa_stream_set_state_callback(stream_, on_stream_state, loop_);
  pa_stream_set_write_callback(stream_, on_writable, this);
  // Not monotonic: a corked stream's time leaves out the sink's latency, so
  // the library's own clamp would hold the clock still for that long after
  // every stop and restart (each seek), and the picture would follow a clock
  // that is off by it. played_frames() keeps a run's count from going back.
  auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
                                              PA_STREAM_ADJUST_LATENCY | PA_STREAM_NOT_MONOTONIC);
  return pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) == 0 && wait_ready(true);
}

bool sink_pulse::start() {
  if (!context_) return false;
  pa_threaded_mainloop_lock(loop_);
  bool ok = true;
  if (!stream_) {
    ok = connect_stream();
  } else {
    // Nothing of an earlier run stays queued.
    for (pa_operation* op : {pa_stream_flush(stream_, nullptr, nullptr), pa_stream_cork(stream_, 0, nullptr, nullptr)}) {
      ok = ok && op != nullptr;
      if (op) pa_operation_unref(op);
    }
  }
  // The run's clock starts from the server's own answer, not a guess.
  if (ok) wait_for(pa_stream_update_timing_info(stream_, on_done, loop_));
  starting_ = true;
  corked_ = false;
  pa_threaded_mainloop_unlock(loop_);
  if (!ok) {
    close_stream();
    return false;
  }
  played_ = 0;
  written_ = 0;
  run_base_known_ = run_start_time(run_base_usec_);
  return true;
}

bool sink_pulse::run_start_time(uint64_t& usec) {
  // The run's first frame goes where the server writes next (a flush set
  // that to where it reads): it is heard when the clock gets there. The
  // clock at this moment would be off by the sink's latency and the
  // answer's transport time, which differ from run to run.
  pa_threaded_mainloop_lock(loop_);
  const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
  const bool known = timing && !timing->write_index_corrupt && timing->write_index >= 0;
  if (known) usec = pa_bytes_to_usec(static_cast<uint64_t>(timing->write_index), pa_stream_get_sample_spec(stream_));
  pa_threaded_mainloop_unlock(loop_);
  return known || stream_time(usec);
}

void sink_pulse::wait_for(pa_operation* op) {
  // Called with the loop locked; on_done wakes us.
  if (!op) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectTimeoutMs);
  while (pa_operation_get_state(op) == PA_OPERATION_RUNNING && std::chrono::steady_clock::now() < deadline)
    pa_threaded_mainloop_wait(loop_);
  pa_operation_unref(op);
}

void sink_pulse::stop() {
  if (!stream_) return;
  pa_threaded_mainloop_lock(loop_);
  corked_ = true;
  for (pa_operation* op : {pa_stream_cork(stream_, 1, nullptr, nullptr), pa_stream_flush(stream_, nullptr, nullptr)})
    if (op) pa_operation_unref(op);
  pa_threaded_mainloop_unlock(loop_);
}

void sink_pulse::close_stream() {
  if (!stream_) return;
  pa_threaded_mainloop_lock(loop_);
  pa_stream_set_state_callback(stream_, nullptr, nullptr);
  pa_stream_set_write_callback(stream_, nullptr, nullptr);
  pa_stream_disconnect(stream_);
  pa_stream_unref(stream_);
  stream_ = nullptr;
  pa_threaded_mainloop_unlock(loop_);
}

bool sink_pulse::cork(bool on) {
  if (!stream_) return false;
  pa_threaded_mainloop_lock(loop_);
  if (!on) starting_ = true;
  corked_ = on;
  pa_operation* op = pa_stream_cork(stream_, on ? 1 : 0, nullptr, nullptr);
  if (op) pa_operation_unref(op);
  pa_threaded_mainloop_unlock(loop_);
  return op != nullptr;
}

bool sink_pulse::set_wakeup(std::function<void()> wake) {
  std::lock_guard<std::mutex> guard(wake_mutex_);
  wake_ = std::move(wake);
  return true;
}

void sink_pulse::on_writable(pa_stream*, size_t, void* self) {
  auto* sink = static_cast<sink_pulse*>(self);
  std::lock_guard<std::mutex> guard(sink->wake_mutex_);
  if (sink->wake_) sink->wake_();
}

size_t sink_pulse::writable_bytes() {
  if (!stream_) return 0;
  pa_threaded_mainloop_lock(loop_);
  size_t n = pa_stream_writable_size(stream_);
  pa_threaded_mainloop_unlock(loop_);
  if (n == static_cast<size_t>(-1)) return 0;
  return n - n % static_cast<size_t>(format_.frame_bytes());
}

size_t sink_pulse::write(const uint8_t* data, size_t bytes) {
  if (!stream_) return 0;
  bytes -= bytes % static_cast<size_t>(format_.frame_bytes());
  if (bytes == 0) return 0;
  pa_threaded_mainloop_lock(loop_);
  int rc = pa_stream_write(stream_, data, bytes, nullptr, 0, PA_SEEK_RELATIVE);
  pa_threaded_mainloop_unlock(loop_);
  if (rc < 0) return 0;
  written_ += static_cast<int64_t>(bytes) / format_.frame_bytes();
  return bytes;
}

void sink_pulse::play_queued() {
  if (!stream_) return;
  pa_threaded_mainloop_lock(loop_);
  pa_operation* op = pa_stream_trigger(stream_, nullptr, nullptr);
  if (op) pa_operation_unref(op);
  pa_threaded_mainloop_unlock(loop_);
}

bool sink_pulse::stream_time(uint64_t& usec) {
  if (!stream_) return false;
  pa_usec_t t = 0;
  pa_threaded_mainloop_lock(loop_);
  const int rc = pa_stream_get_time(stream_, &t);
  // The clock moves between the server's answers only once an answer said
  // the stream plays; until then (a start, a resume) it is asked anew at
  // once, so that the first sound is seen when it is heard, not up to
  // 100 ms later with the next regular answer.
  if (starting_) {
    const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
    if (timing && timing->playing) {
      starting_ = false;
    } else if (!update_pending_) {
      if (pa_operation* op = pa_stream_update_timing_info(stream_, on_timing_update, this)) {
        update_pending_ = true;
        pa_operation_unref(op);
      }
    }
  }
  pa_threaded_mainloop_unlock(loop_);
  usec = t;
  return rc == 0;
}

void sink_pulse::on_timing_update(pa_stream*, int, void* self) {
  // On the main loop's thread, with its lock held, as all that reads the flag.
  static_cast<sink_pulse*>(self)->update_pending_ = false;
}

int64_t sink_pulse::played_frames() {
  uint64_t now = 0;
  // A corked stream's clock leaves out the sink's latency: it stands ahead
  // of what was heard until the stream plays again.
  if (corked_ || !stream_time(now)) return played_;  // or no timing information yet
  if (!run_base_known_) {
    // The server had not answered when the run started: nothing was
    // played before its first answer.
    run_base_usec_ = now;
    run_base_known_ = true;
  }
  const int64_t played =
      now > run_base_usec_ ? static_cast<int64_t>((now - run_base_usec_) * static_cast<uint64_t>(format_.rate) / 1000000)
                           : 0;
  // The clock's estimate of the transport time can put it a little ahead of
  // the sound; what was not written yet cannot have been heard.
  if (played > played_) played_ = std::min(played, written_);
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
}

}  // namespace platform

