// Life cycle and user operations of the play context: start, stop, pause,
// step and seek.
#include "PlayCore/ffmpeg/play/play_context.h"
#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/core/engine_log.h"
#include "PlayCore/ffmpeg/play/play_threads.h"
#include "PlayCore/ffmpeg/core/stat_vars.h"

#include "platform/sound/open_stopper.h"
#include "platform/time/clock.h"

#include <cmath>
#include "platform/crash/crash_dispatcher.h"

namespace zorvi {

namespace {

// Far beyond any media, and still exact in microseconds of an int64.
constexpr double max_seek_seconds = 1e12;

}  // namespace

int play_context::start() {
  const int r = launch_threads();
  // A thread could not be made: the ones made are stopped, outside the lock
  // (they take it while they are joined). A refusal (-1) changes nothing.
  if (r == err_no_memory) stop();
  return r;
}

int play_context::launch_threads() {
  qel::utils::Scoped_Lock guard(lock);
  if (state != play_stopped) return err_refused;
  state = play_running;
  // Every play reports its own first picture.
  stat_vars::instance()->time_3 = stat_vars::not_set();
  user.abort_request = 0;
  user.stop_request = 0;
  output_stopper_ = std::make_shared<platform::open_stopper>();
  // Each thread gets its own signal stack first, so a stack overflow on it
  // still reaches the crash handler. An exception that reaches a thread's
  // top (a source's socket or timer without a descriptor left) ends the play
  // with an error instead of the process.
  auto launch = [this](void (*body)(play_context*), const char* name) {
    return std::thread([this, body, name] {
      platform::install_thread_alt_stack();
      try {
        body(this);
      } catch (const std::exception& e) {
        ENGINE_LOG(log_error, "play_context: %s thread: %s\n", name, e.what());
        end_play(err_no_memory, "thread failed", 0);
      }
    });
  };
  try {
    threads_[thread_demux] = launch(play_threads::demux, "demux");
    threads_[thread_audio_render] = launch(play_threads::audio_render, "audio render");
    threads_[thread_video_render] = launch(play_threads::video_render, "video render");
    threads_[thread_video_decoder] = launch(play_threads::video_decode, "video decoder");
    threads_[thread_audio_decoder] = launch(play_threads::audio_decode, "audio decoder");
    threads_[thread_subtitle_decoder] = launch(play_threads::subtitle_decode, "subtitle decoder");
  } catch (const std::system_error& e) {
    // No thread to be had: start stops the ones made; the play never ran.
    ENGINE_LOG(log_error, "play_context::start: %s\n", e.what());
    set_error_code_once(err_no_memory);
    return err_no_memory;
  }
  return 0;
}

int play_context::stop() {
  play_state expected = play_running;
  if (!state.compare_exchange_strong(expected, play_stopped)) return err_refused;
  user.stop_request = 1;
  // Before any join: the audio render thread may be opening its output.
  if (output_stopper_) output_stopper_->stop();
  request_abort(1);
  wake_demuxer();
  auto join = [](std::thread& t) {
    if (t.joinable()) t.join();
  };
  join(threads_[thread_demux]);
  // A decoder waits for room in its frame queue or for a packet: the abort
  // of its packet queue ends both waits.
  video_packets.abort(1);
  video_frames.wake();
  join(threads_[thread_video_decoder]);
  audio_packets.abort(1);
  audio_frames.wake();
  join(threads_[thread_audio_decoder]);
  subtitle_packets.abort(1);
  join(threads_[thread_subtitle_decoder]);
  // A render thread waits for a frame or for a change.
  video_frames.abort(1);
  notify_change();
  join(threads_[thread_video_render]);
  audio_frames.abort(1);
  notify_change();
  join(threads_[thread_audio_render]);
  // A source never outlives its play: a reply that comes now finds no play.
  end_sources();
  return 0;
}

int play_context::set_mute(int flag) {
  user.mute = flag;
  notify_change();
  return 0;
}

// Pause and step change on three threads (the user's, the demux thread after
// a seek, the video render thread after a step); they change only under
// `pause_lock_`, so each decision sees the state it changes.
void play_context::stream_toggle_pause() {
  qel::utils::Scoped_Lock guard(pause_lock_);
  toggle_pause_locked();
}

void play_context::set_paused_locked(bool now_paused) {
  pause.paused = now_paused;
  ++run_number_;
}

void play_context::toggle_pause_locked() {
  if (pause.paused) {
    // The pictures' timer moves on by the time the pause stood still.
    if (video_render.frame_timer.started())
      video_render.frame_timer.move_on(clock_now() + video_clock_.pts_drift() - video_clock_.pts());
    if (demux.read_pause_return != AVERROR(ENOSYS)) video_clock_.set_paused(false);
    video_clock_.set(video_clock_.get(), video_clock_.serial());
  }
  // The clocks stand still from the pause at what they read then, and run on
  // from there after it. The sound's clock is set again only with the sound
  // written after the resume: until then it would read the whole pause
  // ahead, and the pictures would rush to it.
  external_clock_.set(external_clock_.get(), external_clock_.serial());
  audio_clock_.set(audio_clock_.get(), audio_clock_.serial());
  const bool now_paused = !pause.paused;
  set_paused_locked(now_paused);
  audio_clock_.set_paused(now_paused);
  video_clock_.set_paused(now_paused);
  external_clock_.set_paused(now_paused);
  notify_change();
  wake_demuxer();
}

int play_context::toggle_pause() {
  qel::utils::Scoped_Lock guard(pause_lock_);
  // A context that runs only to show one picture is paused for the user:
  // the toggle lets it run on.
  if (!(pause.step && !pause.paused)) toggle_pause_locked();
  pause.step = 0;
  return 0;
}

play_context::render_pass play_context::begin_render_pass() const {
  render_pass pass;
  pass.run = run_number();
  pass.paused = get_paused() != 0;
  return pass;
}

bool play_context::take_shown_position(double pts, int run) {
  qel::utils::Scoped_Lock guard(pause_lock_);
  if (run != run_number_) return false;
  video_render.last_shown_pts = pts;
  return true;
}

bool play_context::take_heard_position(double seconds, int serial, int run) {
  qel::utils::Scoped_Lock guard(pause_lock_);
  if (run != run_number_) return false;
  audio_render.audio_position = seconds;
  audio_clock_.set(seconds, serial);
  return true;
}

bool play_context::user_paused() const {
  qel::utils::Scoped_Lock guard(pause_lock_);
  return pause.paused || pause.step;
}

void play_context::step_to_next_frame() {
  qel::utils::Scoped_Lock guard(pause_lock_);
  if (pause.paused) toggle_pause_locked();
  pause.step = 1;
}

void play_context::step_if_paused() {
  qel::utils::Scoped_Lock guard(pause_lock_);
  if (!pause.paused) return;
  toggle_pause_locked();
  pause.step = 1;
}

void play_context::end_step(int serial) {
  qel::utils::Scoped_Lock guard(pause_lock_);
  // A seek moves the serial before it starts its step (step_if_paused).
  if (pause.step && !pause.paused && serial == video_packets.serial()) toggle_pause_locked();
}

int play_context::stream_seek(int64_t pos, int64_t increment, int by_bytes, int absolute) {
  {
    qel::utils::Scoped_Lock guard(lock);
    pending_seek.seek_target = pos;
    pending_seek.seek_increment = increment;
    pending_seek.seek_by_bytes_flag = by_bytes;
    pending_seek.seek_absolute = absolute;
    pending_seek.seek_req = 1;
  }
  wake_demuxer();
  return 0;
}

int play_context::seek(float seconds, int type) {
  if (video_render.current_position == 0 && audio_render.audio_position == 0.0)
    return err_refused;  // nothing played yet
  // A time that is not a number, or beyond any media, has no position to seek to.
  if (!std::isfinite(seconds) || std::fabs(seconds) > max_seek_seconds) return err_bad_argument;
  ENGINE_LOG(log_info, "seek to %.2f %d", seconds, type);
  const uint32_t now = platform::tick_count();
  // A seek within 51 ms of the last one (or with the tick clock gone back)
  // is refused.
  if (user.seek_accepted && static_cast<int32_t>(now - user.last_seek_tick.load()) < 51) return err_refused;
  user.last_seek_tick = now;
  user.seek_accepted = 1;
  return stream_seek(static_cast<int64_t>(seconds * 1000000.0), 0, 0, type);
}

}  // namespace zorvi
