// The video render thread: pictures from the video frame queue are shown when
// the master clock reaches them, late ones are skipped, the first one chooses
// and configures the video output, and the statistics line goes to the main
// window.
#include "PlayCore/ffmpeg/play/av_sync_policy.h"
#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/play/play_context.h"
#include "PlayCore/ffmpeg/core/engine_log.h"
#include "PlayCore/ffmpeg/play/render_threads.h"
#include "PlayCore/ffmpeg/play/stats_line.h"
#include "PlayCore/ffmpeg/source/source.h"
#include "PlayCore/ffmpeg/core/stat_vars.h"
#include "PlayCore/ffmpeg/decode/decoder.h"
#include "PlayCore/ffmpeg/output/video_out.h"
#include "PlayCore/ffmpeg/play/video_timing.h"

#include "platform/window/window.h"

#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <thread>

extern "C" {
#include <libavutil/time.h>
}

namespace zorvi {

namespace {

// The pass interval while paused.
constexpr double paused_wait = 0.1;
// How long after a serial's first picture the pictures follow the master
// clock closely.
constexpr double settle_seconds = 1.0;
// The longest sleep before a picture that is not due yet.
constexpr double max_sleep = 0.1;
// Within the sync threshold the pictures close their distance to the master
// clock over about this long: fast enough that the drift of a sound device's
// clock (up to about a millisecond a second) never builds up, slow enough
// that the clock's jitter between its updates (about a millisecond) moves a
// picture by a tenth of that.
constexpr double pull_time = 0.25;

// VELOR_PICTURE_TRACE=<file>: one line per picture that was due, to find
// where late pictures come from: when it was taken, how late against its due
// time, how many pictures were queued behind it, what showing it cost
// (conversion and scaling into the image, then the put to the X server), and
// the master clock then. A comment line before the first gives the monotonic
// clock's time the first was taken at.
class picture_trace {
 public:
  picture_trace() {
    if (const char* path = std::getenv("VELOR_PICTURE_TRACE")) file_ = std::fopen(path, "w");
    if (file_) std::fprintf(file_, "# at_s pts_s event late_ms queued render_ms put_ms early_drops clock_s\n");
  }
  ~picture_trace() {
    if (file_) std::fclose(file_);
  }
  picture_trace(const picture_trace&) = delete;
  picture_trace& operator=(const picture_trace&) = delete;
  bool on() const { return file_ != nullptr; }
  void add(double now, double pts, const char* event, double late, int queued, double render, double put,
           int early_drops, double clock) {
    if (!file_) return;
    if (start_ == 0.0) {
      start_ = now;
      std::fprintf(file_, "# at_s counts from %.6f s of the monotonic clock\n", start_);
    }
    std::fprintf(file_, "%.4f %.3f %s %.1f %d %.2f %.2f %d %.3f\n", now - start_, pts, event, late * 1000.0, queued,
                 render * 1000.0, put * 1000.0, early_drops, clock);
  }

 private:
  std::FILE* file_ = nullptr;
  double start_ = 0.0;
};

// The fields of the video render group that no other thread touches
// (last_shown, rfps_second) need the thread's role: the methods that reach
// them say so.
#define VIDEO_RENDER_THREAD REQUIRES(ctx_.video_render.role)

class video_renderer {
 public:
  video_renderer(play_context& ctx, std::shared_ptr<video_out>& out) : ctx_(ctx), out_(out) {}
  void run();

 private:
  // The wait between passes, shortened by a new picture or a change.
  void wait(double seconds, uint64_t seen);
  // Shows the pictures that are due, one look at the queue's head after the
  // other, and sets how long the thread may sleep until the next is due.
  // `run`: the context's run number, taken before `paused` was looked at.
  void refresh(double& remaining_time, int run) VIDEO_RENDER_THREAD;

  // The picture at the head of the queue, as refresh's steps see it.
  struct head_picture {
    payload_ptr p;
    av_frame* f = nullptr;
    av_frame* last = nullptr;  // the picture shown before
    bool first_of_serial = false;
    double now = 0.0;    // when it was looked at (or its output made)
    double delay = 0.0;  // from the last picture's due time to its own
  };
  // How each step of refresh ends with the head.
  enum class head_step {
    go_on,      // the next step, with the same picture
    next_head,  // the head is done with: look at the next one
    end_pass,   // the pass ends (the picture is not due, or a pause holds it)
  };
  // Takes markers and pictures of an old serial off the head; a picture of
  // the current serial is looked at in place.
  head_step look_at_head(head_picture& head) VIDEO_RENDER_THREAD;
  void take_marker(const payload_ptr& p);
  // A serial's first picture: its output made and the picture drawn; it
  // waits for the sound at the start of the play.
  head_step start_serial(head_picture& head, double& remaining_time);
  // Whether the master clock reached the picture; when not, the sleep until it does.
  head_step wait_until_due(head_picture& head, double& remaining_time);
  // Takes the due picture off the queue, moves the pictures' timer and the
  // video clock on, and drops it when the next one is due already.
  head_step take_due_picture(const head_picture& head) VIDEO_RENDER_THREAD;
  bool drop_if_late(const head_picture& head) VIDEO_RENDER_THREAD;
  // Shows the picture and takes its position, unless a seek or a pause came
  // since; a step ends with it.
  head_step show(const head_picture& head, int run) VIDEO_RENDER_THREAD;
  // Subtitles are not drawn; only their stream selection is followed.
  void follow_subtitle_selection();

  // Takes the queue's head out when it is still `seen`; false when a flush
  // replaced it after it was looked at.
  bool take_head(const payload_ptr& seen);
  // Seconds the first picture of `serial` still waits for its sound.
  double wait_for_sound(int serial, double pts, double now, bool play_start);
  void display(const payload_ptr& p) VIDEO_RENDER_THREAD;
  // Converts the picture into the output's back buffer (drawn_).
  void draw(const payload_ptr& p);
  // What an output is made for.
  struct picture_shape {
    int width, height, d_width, d_height, format;
  };
  static picture_shape shape_of(const av_frame& f) {
    return {f.picture.width, f.picture.height, f.picture.d_width, f.picture.d_height, f.picture.format};
  }
  // Makes the output, or gives it the pictures' new size; an output made
  // for another picture format is made anew.
  int configure_output(const picture_shape& shape);
  // Makes the output as soon as the stream says what its pictures are, while
  // the first one is being decoded: making it takes from a few to tens of
  // milliseconds that the play's start would otherwise wait for.
  void prepare_output_from_stream();
  int output_format_ = -1;
  void redraw_last() VIDEO_RENDER_THREAD;
  // Answers an expose: the window shows the last picture again.
  void repaint() VIDEO_RENDER_THREAD;
  // The output's dump for "dump vo", after it changed.
  void publish_output_state(video_out& out);
  void update_video_pts(double pts, int64_t pos, int serial);
  double compute_target_delay(double delay, double now) const;
  void check_external_clock_speed();

  play_context& ctx_;
  std::shared_ptr<video_out>& out_;
  const play_settings& cfg_ = ctx_.settings();
  stats_line stats_{ctx_};
  int waiting_serial_ = -1;
  double waiting_since_ = 0.0;
  double settle_until_ = 0.0;  // end of the close following after a serial's first picture
  picture_trace trace_;
  // For the trace: the shown picture's conversion into the image and its put to the screen.
  double render_seconds_ = 0.0;
  double put_seconds_ = 0.0;
  // The picture in the back buffer that is not on the screen yet.
  payload_ptr drawn_;
};

double video_renderer::compute_target_delay(double delay, double now) const {
  if (ctx_.get_master_sync_type() == sync_video_master) return delay;
  sync_limits limits;
  limits.threshold_min = cfg_.sync_threshold_min;
  limits.threshold_max = cfg_.sync_threshold_max;
  limits.framedup_threshold = cfg_.framedup_threshold;
  if (now < settle_until_) {
    // Just after a serial's first picture an offset within a frame's
    // duration would otherwise stay for the whole serial (a first picture
    // shown late on a busy machine, a sound that could not wait for it):
    // the pictures follow the clock closely, by the exact difference.
    limits.threshold_max = limits.threshold_min;
    limits.framedup_threshold = 0.0;
  }
  limits.max_frame_duration = ctx_.demux.max_frame_duration;
  return follow_master_delay(delay, ctx_.video_clock_.get() - ctx_.get_master_clock(), limits, pull_time);
}

void video_renderer::update_video_pts(double pts, int64_t pos, int serial) {
  ctx_.video_clock_.set(pts, serial);
  sync_clock_to_slave(ctx_.external_clock_, ctx_.video_clock_, cfg_.nosync_threshold);
  ctx_.video_render.current_position = pos;
}

void video_renderer::check_external_clock_speed() {
  external_clock_limits limits;
  limits.min_frames = cfg_.min_frames;
  limits.speed_min = cfg_.ext_clock_speed_min;
  limits.speed_max = cfg_.ext_clock_speed_max;
  limits.speed_step = cfg_.ext_clock_speed_step;
  const int video = ctx_.get_stream_index(slot_demuxer, stream_video) >= 0 ? ctx_.video_packets.size() : -1;
  const int audio = ctx_.get_stream_index(slot_demuxer, stream_audio) >= 0 ? ctx_.audio_packets.size() : -1;
  ctx_.external_clock_.set_speed(external_clock_speed(ctx_.external_clock_.speed(), video, audio, limits));
}

void video_renderer::run() {
  ASSERT_OWNER_THREAD(ctx_.video_render.role);
  double remaining_time = 0.0;
  while (!ctx_.video_frames.aborted()) {
    const uint64_t seen = ctx_.change_count();
    if (check_end(ctx_)) {
      if (ctx_.get_stream_index(slot_video_render, stream_audio) < 0) ctx_.end_of_media("vr play eof");
      break;
    }
    if (play_without_pictures(ctx_) && ctx_.video_frames.size() == 0) {
      // No picture work in a play without pictures (the audio render thread
      // keeps the statistics line): the thread sleeps until a payload comes
      // (a picture stream's marker, a seek's flush) or the stop.
      payload_ptr next;
      ctx_.video_frames.pop(next, -1, 1);
      continue;
    }
    if (out_ && (ctx_.user.window_flags.load() & window_resize)) {
      ctx_.user.window_flags &= ~window_resize;
      drawn_.reset();  // the back buffer may be new
      out_->onsize();
      publish_output_state(*out_);
      redraw_last();
    }
    if (ctx_.user.window_flags.load() & window_repaint) repaint();
    if (ctx_.get_paused()) stats_.post();
    if (remaining_time > 0.0) wait(remaining_time, seen);
    const play_context::render_pass pass = ctx_.begin_render_pass();
    if (pass.paused && !ctx_.user.force_refresh) {
      // Nothing moves while paused: wait for the user (a change wakes the
      // thread at once), keeping the statistics line at a slower pace.
      remaining_time = paused_wait;
      continue;
    }
    // Without pictures yet the loop only keeps the statistics (one line per 30 ms at most).
    remaining_time = ctx_.get_stream_index(slot_video_render, stream_video) >= 0 || ctx_.video_frames.size() > 0
                         ? cfg_.refresh_rate
                         : 0.03;
    if (ctx_.demux.show_mode != -1) {
      refresh(remaining_time, pass.run);
      // Every refresh may post the statistics line (the step itself keeps
      // to one line per 30 ms), not only when the pictures ran out.
      stats_.post();
    }
  }
  if (out_) {
    out_->uninit();
    std::atomic_store(&out_, std::shared_ptr<video_out>());
  }
}

double video_renderer::wait_for_sound(int serial, double pts, double now, bool play_start) {
  if (serial != waiting_serial_) {
    waiting_serial_ = serial;
    waiting_since_ = now;
    ctx_.video_render.video_ready_pts = play_start ? NAN : pts;
    ctx_.video_render.video_ready_serial = serial;
  }
  serial_start s;
  // The demuxer's choice: at the start the audio render may not have taken
  // its stream yet, and a first picture that did not wait for its sound then
  // would run ahead of it (and the sound's start would be cut to the picture).
  s.has_audio = ctx_.has_working_stream(stream_audio);
  s.audio_is_master = ctx_.av_sync_type == sync_audio_master;
  s.has_video = true;
  s.play_start = play_start;
  s.audio_finished = ctx_.audio_decode.audio_finished_serial == serial;
  s.heard = ctx_.audio_render.audio_heard_serial == serial;
  s.picture_ahead = pts - ctx_.audio_clock_.get();
  s.paused_or_stepping = ctx_.get_paused() || ctx_.get_step();
  s.waited = now - waiting_since_;
  return picture_wait(s, cfg_.sound_start_wait);
}

void video_renderer::wait(double seconds, uint64_t seen) {
  // With no picture queued, the next one ends the wait as soon as it comes;
  // a picture that is not due yet waits its time; a change of pause, step
  // or window flags ends either wait.
  if (!ctx_.get_paused() && ctx_.video_frames.size() == 0) {
    payload_ptr next;
    ctx_.video_frames.pop(next, static_cast<int>(std::ceil(seconds * 1000.0)), 1);
  } else {
    ctx_.wait_change(seen, std::chrono::microseconds(static_cast<int64_t>(seconds * 1000000.0)));
  }
}

void video_renderer::refresh(double& remaining_time, int run) {
  if (!ctx_.get_paused() && ctx_.get_master_sync_type() == sync_external_clock && ctx_.demux.realtime)
    check_external_clock_speed();
  while (ctx_.video_frames.size() > 0) {
    head_picture head;
    head_step step = look_at_head(head);
    if (step == head_step::go_on && head.first_of_serial) step = start_serial(head, remaining_time);
    if (step == head_step::go_on) step = wait_until_due(head, remaining_time);
    if (step == head_step::go_on) step = take_due_picture(head);
    if (step == head_step::go_on) step = show(head, run);
    if (step == head_step::end_pass) return;
  }
  ctx_.user.force_refresh = 0;
}

video_renderer::head_step video_renderer::look_at_head(head_picture& head) {
  // The head is looked at in place: a picture that is not due stays at the
  // head untouched, and neither the decoder (waiting for room) nor the
  // queue's waiters are woken by taking it out and putting it back.
  if (ctx_.video_frames.pop(head.p, 5, 1) != 1) return head_step::end_pass;
  head.f = head.p->as_frame();
  if (!head.f || head.p->kind == kind_flush || head.p->serial != ctx_.video_packets.serial()) {
    take_marker(head.p);
    return head_step::next_head;  // markers and pictures of an old serial are dropped
  }
  head.now = clock_now();
  head.last = ctx_.video_render.last_shown ? ctx_.video_render.last_shown->as_frame() : nullptr;
  head.first_of_serial = !head.last || head.last->serial != head.f->serial;
  return head_step::go_on;
}

void video_renderer::take_marker(const payload_ptr& p) {
  if (!take_head(p)) return;
  if (p->kind == kind_segment_switch) ctx_.substitute_av_fmt_ctx(slot_video_render, 0);
  if (p->kind == kind_stream_index) {
    ctx_.set_stream_index(slot_video_render, stream_video, p->stream_index());
    if (!out_) prepare_output_from_stream();
  }
}

video_renderer::head_step video_renderer::start_serial(head_picture& head, double& remaining_time) {
  // The first picture of the play waits until its sound is heard and due, so
  // that both begin in step; that of a seek shows at once. The output (and
  // its window) is made (or given the picture's size) and the picture drawn
  // into it first: the sound waits for that, and once due the picture only
  // goes to the screen.
  if (!out_ || drawn_ != head.p) {
    ctx_.video_decode.video_coming_serial = head.p->serial;
    configure_output(shape_of(*head.f));
    draw(head.p);
    // Making the output takes from a few to hundreds of milliseconds: a time
    // from before it would start the pictures' timer that much in the past,
    // and the next ones would look late and be dropped.
    head.now = clock_now();
  }
  const double wait = wait_for_sound(head.p->serial, head.f->pts, head.now, !head.last);
  if (wait > 0.0) {
    remaining_time = std::min(remaining_time, wait);
    return head_step::end_pass;
  }
  return head_step::go_on;
}

video_renderer::head_step video_renderer::wait_until_due(head_picture& head, double& remaining_time) {
  const double timer = head.first_of_serial ? head.now : ctx_.video_render.frame_timer.get();
  if (ctx_.get_paused()) return head_step::go_on;  // paused: shown without waiting for its time
  head.delay = compute_target_delay(frame_duration(head.last, head.f, ctx_.demux.max_frame_duration), head.now);
  if (head.now < timer + head.delay) {
    // Not due: sleep until it is (a change, a seek or a stop ends the sleep
    // sooner), but look again at least every `max_sleep` so a clock that
    // moved meanwhile is followed.
    remaining_time = std::min(timer + head.delay - head.now, max_sleep);
    return head_step::end_pass;
  }
  return head_step::go_on;
}

video_renderer::head_step video_renderer::take_due_picture(const head_picture& head) {
  if (!take_head(head.p)) return head_step::next_head;  // a seek replaced the head meanwhile
  if (head.first_of_serial) {
    // A new serial, and the very first picture, start the timer now (a
    // timer left at 0 would make the first picture look late and drop it).
    ctx_.video_render.frame_timer.restart(head.now);
    settle_until_ = head.now + settle_seconds;
  }
  if (ctx_.get_paused()) return head_step::go_on;
  ctx_.video_render.frame_timer.advance(head.delay, head.now, cfg_.sync_threshold_max);
  if (!std::isnan(head.f->pts)) update_video_pts(head.f->pts, head.f->pos, head.p->serial);
  return drop_if_late(head) ? head_step::next_head : head_step::go_on;
}

bool video_renderer::drop_if_late(const head_picture& head) {
  if (ctx_.video_frames.size() == 0) return false;
  payload_ptr next;
  if (ctx_.video_frames.pop(next, 5, 1) != 1 || !next->as_frame()) return false;
  const bool video_master = ctx_.get_master_sync_type() == sync_video_master;
  if (!drop_late_picture(cfg_.framedrop, video_master, ctx_.get_step() != 0, head.now,
                         ctx_.video_render.frame_timer.get(),
                         frame_duration(head.f, next->as_frame(), ctx_.demux.max_frame_duration)))
    return false;
  ++stat_vars::instance()->counter_a;
  ++ctx_.video_render.late_drops;
  if (trace_.on())
    trace_.add(head.now, head.f->pts, "dropped", head.now - ctx_.video_render.frame_timer.get(),
               ctx_.video_frames.size(), 0.0, 0.0, ctx_.video_decode.early_drops, ctx_.get_master_clock());
  ctx_.video_render.last_shown = head.p;  // the reference of the next duration
  return true;
}

video_renderer::head_step video_renderer::show(const head_picture& head, int run) {
  follow_subtitle_selection();
  // A seek that came while this picture was in hand makes it a picture of the
  // old position: it is not shown.
  if (head.p->serial != ctx_.video_packets.serial()) return head_step::next_head;
  // A pause that came since this pass began keeps the picture for the
  // resume: the position the pause replied with stays.
  if (!ctx_.take_shown_position(std::isnan(head.f->pts) ? 0.0 : head.f->pts, run)) {
    ctx_.video_frames.push_front(head.p, 0);
    return head_step::end_pass;
  }
  const double late = head.now - ctx_.video_render.frame_timer.get();
  display(head.p);
  if (trace_.on())
    trace_.add(head.now, head.f->pts, "shown", late, ctx_.video_frames.size(), render_seconds_, put_seconds_,
               ctx_.video_decode.early_drops, ctx_.get_master_clock());
  if (ctx_.get_step() && !ctx_.get_paused()) ctx_.end_step(head.p->serial);
  // Playing on, the next picture is looked at now: its due time sets the
  // sleep, without a pass in between that finds it not due.
  if (ctx_.get_paused() || ctx_.get_step()) return head_step::end_pass;
  return head_step::next_head;
}

void video_renderer::follow_subtitle_selection() {
  payload_ptr sub;
  if (ctx_.subtitle_frames.pop(sub, 0) == 1 && sub->kind == kind_stream_index)
    ctx_.set_stream_index(slot_video_render, stream_subtitle, sub->stream_index());
}

bool video_renderer::take_head(const payload_ptr& seen) {
  payload_ptr head;
  if (ctx_.video_frames.pop(head, 0) != 1) return false;
  if (head == seen) return true;
  ctx_.video_frames.push_front(head, 0);  // not ours: a flush came between look and take
  return false;
}

void video_renderer::prepare_output_from_stream() {
  format_context_ptr holder;
  const AVStream* st = ctx_.get_stream(slot_video_render, stream_video, &holder);
  if (!st || !st->codecpar || (st->disposition & AV_DISPOSITION_ATTACHED_PIC)) return;
  const AVCodecParameters& par = *st->codecpar;
  if (par.width <= 0 || par.height <= 0 || par.format < 0) return;
  configure_output({par.width, par.height, par.width, par.height, par.format});
}

int video_renderer::configure_output(const picture_shape& pic) {
  if (out_ && output_format_ != pic.format) {
    drawn_.reset();
    out_->uninit();
    std::atomic_store(&out_, std::shared_ptr<video_out>());
  }
  if (out_) {
    if ((ctx_.video_render.vo_width > 0 && pic.width != ctx_.video_render.vo_width) ||
        (ctx_.video_render.vo_height > 0 && pic.height != ctx_.video_render.vo_height)) {
      drawn_.reset();
      if (out_->config(pic.width, pic.height, pic.d_width, pic.d_height) == 0) {
        ctx_.video_render.vo_width = pic.width;
        ctx_.video_render.vo_height = pic.height;
        publish_output_state(*out_);
      }
    }
    return 0;
  }
  const char* names[2] = {"direct3d", "wingdi"};
  if (cfg_.gdi_first) std::swap(names[0], names[1]);
  const uint64_t window = ctx_.host.video_window;
  // A top-level window takes the picture's size, before the output is made:
  // the output's back buffer then takes its size once (a new shared image
  // costs the X server and us a fault for each of its pages, over 100 ms
  // for 1080p on a busy machine, and the first picture waits for it). An X
  // window is the client area alone (the window manager adds its frame
  // outside), so no border or caption is added.
  if (!ctx_.host.host_window && window) platform::move_window(window, 0, 0, pic.width, pic.height);
  for (int i = 0; i < 2; ++i) {
    std::shared_ptr<video_out> candidate(create_video_out(names[i]));
    if (!candidate) continue;
    if (candidate->preinit(window) != 0 || !candidate->query_format(pic.format) ||
        candidate->config(pic.width, pic.height, pic.d_width, pic.d_height) != 0) {
      candidate->uninit();
      continue;
    }
    ctx_.apply_picture_controls(*candidate);  // the current contrast, brightness, saturation
    publish_output_state(*candidate);
    std::atomic_store(&out_, candidate);  // dump reads it from other threads
    ctx_.video_render.vo_width = pic.width;
    ctx_.video_render.vo_height = pic.height;
    ctx_.video_render.vo_index = std::strcmp(names[i], "direct3d") == 0 ? 0 : 1;
    output_format_ = pic.format;
    break;
  }
  if (!out_) return err_failed;
  ctx_.post_message(window, WM_PLAY_VIDEO_LAYOUT, 0, 0);
  return 0;
}

void video_renderer::display(const payload_ptr& p) {
  av_frame* f = p->as_frame();
  stat_vars& stats = *stat_vars::instance();
  if (!stat_vars::is_set(stats.time_3.load())) {
    const auto now = boost::posix_time::microsec_clock::universal_time();
    stats.time_3 = now;
    std::shared_ptr<source> src = ctx_.current_source();
    const auto started = stats.time_2.load();
    const long ibt = stat_vars::is_set(started) ? static_cast<long>((now - started).total_milliseconds()) : 0;
    ENGINE_LOG(log_status, "ID_PLAYING: evid %s seg %d ibt %d ms\n", src ? src->evid().c_str() : "",
             src ? src->current_segment() : 0, static_cast<int>(ibt));
  }
  configure_output(shape_of(*f));
  ctx_.video_render.last_shown = p;
  if (!out_) return;
  if (ctx_.apply_picture_controls(*out_)) {
    publish_output_state(*out_);
    drawn_.reset();  // drawn with the controls before
  }
  if (drawn_ != p) draw(p);
  if (drawn_ == p) ctx_.for_host.played_something = true;
  drawn_.reset();
  const int64_t second = static_cast<int64_t>(std::time(nullptr));
  const int slot = rendered_frames_slot(second);
  if (ctx_.video_render.rfps_second != second) {
    ctx_.video_render.rfps_second = static_cast<int>(second);
    ctx_.video_render.rfps[slot] = 1;
  } else {
    ++ctx_.video_render.rfps[slot];
  }
  const double put_start = trace_.on() ? clock_now() : 0.0;
  if (out_->flip_page() == 1) {
    out_->render_frame(&f->picture);
    out_->flip_page();
  }
  if (trace_.on()) put_seconds_ = clock_now() - put_start;
}

void video_renderer::draw(const payload_ptr& p) {
  drawn_.reset();
  if (!out_) return;
  if (ctx_.apply_picture_controls(*out_)) publish_output_state(*out_);
  const double start = trace_.on() ? clock_now() : 0.0;
  if (out_->render_frame(&p->as_frame()->picture) >= 0) drawn_ = p;
  if (trace_.on()) render_seconds_ = clock_now() - start;
}

void video_renderer::publish_output_state(video_out& out) {
  std::ostringstream text;
  out.dump(text);
  ctx_.publish_video_out_state(text.str());
}

void video_renderer::redraw_last() {
  payload_ptr last = ctx_.video_render.last_shown;
  if (!last || !out_ || !last->as_frame()) return;
  if (ctx_.apply_picture_controls(*out_)) publish_output_state(*out_);
  drawn_.reset();
  out_->render_frame(&last->as_frame()->picture);
  out_->flip_page();
}

void video_renderer::repaint() {
  ctx_.user.window_flags &= ~window_repaint;
  if (ctx_.get_paused() || ctx_.video_frames.size() == 0) {
    redraw_last();
  } else if (!drawn_ && out_ && ctx_.video_render.last_shown) {
    // Playing, the back buffer still holds the picture on the screen: it is
    // put again (a first picture put before its window mapped is otherwise
    // seen only with the next one). A picture drawn ahead there is shown
    // when due, whole.
    out_->flip_page();
  }
}

}  // namespace

int check_end(play_context& ctx) {
  // The content's end mark of an online video: the play ends once the
  // picture of that second was shown.
  const int tail = ctx.demux.content_tail_ms;
  if (tail != -1 && ctx.settings().skip_head_tail && ctx.for_host.played_something &&
      static_cast<int64_t>(ctx.video_render.last_shown_pts) == tail / 1000) {
    return 1;
  }
  if (ctx.demux.eof == eof_reading || ctx.audio_packets.size() != 0 || ctx.video_packets.size() != 0 ||
      ctx.audio_frames.size() != 0 || ctx.video_frames.size() != 0)
    return 0;
  // Empty queues while a decoder still works on the last packet are not the
  // end yet: an open decoder has drained once it saw the end marker.
  if (ctx.get_stream_index(slot_audio_decoder, stream_audio) >= 0 &&
      ctx.audio_decode.audio_finished_serial != ctx.audio_packets.serial())
    return 0;
  if (ctx.get_stream_index(slot_video_decoder, stream_video) >= 0 &&
      ctx.video_decode.video_finished_serial != ctx.video_packets.serial())
    return 0;
  return 1;
}

void run_video_render(play_context& ctx, std::shared_ptr<video_out>& out) {
  video_renderer(ctx, out).run();
}

}  // namespace zorvi
