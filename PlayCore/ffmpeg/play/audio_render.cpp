// The audio render thread: decoded audio frames are converted by swresample
// into what the audio output takes (signed 16-bit at the rate and layout of
// the audio target), stretched slightly when audio is not the master clock,
// written into the output as far as it has room, and the audio clock is set
// from what the output has not played yet.
#include "PlayCore/ffmpeg/output/audio_out.h"
#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/play/av_sync_policy.h"
#include "PlayCore/ffmpeg/play/play_context.h"
#include "PlayCore/ffmpeg/core/engine_log.h"
#include "PlayCore/ffmpeg/play/render_threads.h"
#include "PlayCore/ffmpeg/play/sound_tail.h"
#include "PlayCore/ffmpeg/play/stats_line.h"
#include "PlayCore/ffmpeg/play/video_timing.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

extern "C" {
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}

namespace zorvi {

namespace {

// The pass interval while paused; a change wakes the thread at once.
constexpr std::chrono::milliseconds paused_wait{250};
// A longer time from the first write to the first sound heard is taken for
// a stall, not for the output's latency.
constexpr double max_heard_latency = 0.2;

// The fields of the audio render group that no other thread touches (the
// conversion, the buffers, the sound's time) need the thread's role: the
// methods that reach them say so.
#define AUDIO_RENDER_THREAD REQUIRES(ctx_.audio_render.role)

class audio_renderer {
 public:
  audio_renderer(play_context& ctx, std::shared_ptr<audio_out>& out) : ctx_(ctx), out_(out) {}
  void run();

 private:
  // False when the thread ends.
  bool take_next() AUDIO_RENDER_THREAD;
  // The audio decoder's open, handed over with its marker.
  void take_setup(const audio_setup& setup) AUDIO_RENDER_THREAD;
  // `run`: the context's run number, taken before `paused` was looked at.
  void write_buffered(int run) AUDIO_RENDER_THREAD;
  // Sets the position and the sound's clock from what the output still holds.
  void note_position(int run, double queued) AUDIO_RENDER_THREAD;
  int decode_frame(av_frame& f) AUDIO_RENDER_THREAD;
  int synchronize(int count) AUDIO_RENDER_THREAD;
  void finish() AUDIO_RENDER_THREAD;

  play_context& ctx_;
  std::shared_ptr<audio_out>& out_;
  const play_settings& cfg_ = ctx_.settings();
  stats_line stats_{ctx_};  // posted here in a play without pictures
  audio_sync_state sync_;
  bool silence_ = false;  // the buffer holds silence for a frame that did not convert
  // Bytes written into the output since its last reset, to tell when the
  // sound of the current serial is first heard.
  int64_t written_ = 0;
  void note_heard() AUDIO_RENDER_THREAD;
  // Whether the sound of the current serial waits for its first picture.
  bool waits_for_picture() AUDIO_RENDER_THREAD;
  // Whether the play's first sound waits for the tail of the play before.
  bool waits_for_last_play();
  bool after_last_play_ = false;
  // A step (a seek while paused) shows one picture and no sound: sound
  // written meanwhile would be heard and would move the position back to it.
  bool held_for_step() const;
  // After a seek, leaves out the sound of the block in hand that comes
  // before the first picture; true when nothing of the block is left.
  bool skip_sound_before_picture() AUDIO_RENDER_THREAD;
  // A device that stopped answering: the silent output goes on from the
  // picture.
  void follow_lost_device() AUDIO_RENDER_THREAD;
  bool device_lost_ = false;
  int waiting_serial_ = -1;
  std::chrono::steady_clock::time_point waiting_since_;
  // When the sound of the serial first went to the output, and how long the
  // output took until it was heard (the last serial's).
  std::chrono::steady_clock::time_point first_written_;
  double heard_latency_ = 0.0;
};

void audio_renderer::run() {
  ASSERT_OWNER_THREAD(ctx_.audio_render.role);
  while (!ctx_.audio_frames.aborted()) {
    const uint64_t seen = ctx_.change_count();
    // The block taken last is written out before the end counts.
    if (check_end(ctx_) &&
        (!out_ || ctx_.audio_render.audio_buf_index >= static_cast<int>(ctx_.audio_render.audio_buf_size))) {
      finish();
      break;
    }
    if (out_) {
      int mute = ctx_.user.mute;
      out_->control(ao_control_set_mute, &mute);
    }
    if (play_without_pictures(ctx_)) stats_.post();
    const play_context::render_pass pass = ctx_.begin_render_pass();
    const int run = pass.run;
    const bool held = pass.paused || held_for_step();
    if (out_ && !held) follow_lost_device();
    if (!held && (!out_ || out_->get_space() > 0)) {
      if (ctx_.audio_render.audio_buf_index < static_cast<int>(ctx_.audio_render.audio_buf_size)) {
        if (!out_) ctx_.wait_change(seen, std::chrono::milliseconds(10));  // nothing to write into yet
        else if (written_ == 0 && waits_for_picture()) ctx_.wait_change(seen, std::chrono::milliseconds(2));
        else if (waits_for_last_play()) ctx_.wait_change(seen, std::chrono::milliseconds(1));
        else if (written_ > 0 || !skip_sound_before_picture()) write_buffered(run);
      } else if (!take_next()) {
        break;
      }
      continue;
    }
    // Paused, or the output is full. A change (pause, mute, stop) ends the wait at once.
    auto wait = paused_wait;
    if (out_) {
      if (held) {
        out_->pause();
      } else {
        out_->resume();
        note_heard();
        // The output is full: wait while it holds well over a quarter second
        // (briefly while a picture waits for the sound to be heard).
        const double queued = out_->get_delay();
        // The clock follows what is heard also while nothing can be written:
        // left to run on from the last write it would pass sound that an
        // output held up has not played.
        if (written_ > 0) note_position(run, queued);
        if (ctx_.audio_render.audio_heard_serial != ctx_.audio_render.audio_clock_serial)
          wait = std::chrono::milliseconds(2);
        else
          wait = std::chrono::milliseconds(queued > 0.3 ? std::min(50, static_cast<int>((queued - 0.25) * 1000)) : 10);
      }
    } else if (!held) {
      wait = std::chrono::milliseconds(10);
    }
    ctx_.wait_change(seen, wait);
  }
  if (out_) {
    out_->uninit(1);
    // Volume changes read the output from other threads.
    std::atomic_store(&out_, std::shared_ptr<audio_out>());
  }
}

void audio_renderer::finish() {
  if (!out_) {
    ctx_.end_of_media("ar play eof");
    return;
  }
  // The position is the end of the sound.
  if (!std::isnan(ctx_.audio_render.audio_clock)) {
    ctx_.audio_render.audio_position = ctx_.audio_render.audio_clock;
    ctx_.audio_clock_.set(ctx_.audio_render.audio_clock, ctx_.audio_render.audio_clock_serial);
  }
  if (play_without_pictures(ctx_)) stats_.post(true);
  // All the sound is written: the end is reported now, and what was written
  // plays out before this thread ends (a stop joins it) while the next play
  // sets up, unless that play takes the output over to write on after it.
  const double left = std::max(0.0, out_->get_delay());
  sound_tail::offer tail(sound_tail::process(), out_, ctx_.output_format(),
                         std::chrono::duration_cast<sound_tail::clock::duration>(std::chrono::duration<double>(left)));
  ctx_.end_of_media("ar play eof");
  out_->play_out([&tail] { return tail.taken(); });
  if (tail.withdraw())
    out_->notify_eof();
  else
    std::atomic_store(&out_, std::shared_ptr<audio_out>());  // the next play's now
}

bool audio_renderer::waits_for_last_play() {
  if (after_last_play_) return false;
  if (sound_tail::process().playing(sound_tail::clock::now())) return true;
  after_last_play_ = true;  // no tail begins once this play sounds
  return false;
}

bool audio_renderer::waits_for_picture() {
  const int serial = ctx_.audio_render.audio_clock_serial;
  const auto now = std::chrono::steady_clock::now();
  if (serial != waiting_serial_) {
    waiting_serial_ = serial;
    waiting_since_ = now;
  }
  serial_start s;
  s.audio_is_master = ctx_.get_master_sync_type() == sync_audio_master;
  s.has_audio = true;
  // The demuxer's choice: at the start the video render may not have seen
  // its stream yet. A video decoder that failed gives no picture to wait for.
  s.has_video = ctx_.has_working_stream(stream_video);
  s.video_finished = ctx_.video_decode.video_finished_serial == serial;
  s.picture_ready = ctx_.video_render.video_ready_serial == serial;
  s.picture_coming = ctx_.video_decode.video_coming_serial == serial;
  s.paused_or_stepping = ctx_.get_paused() != 0;
  s.waited = std::chrono::duration<double>(now - waiting_since_).count();
  return sound_waits_for_picture(s, cfg_.sound_start_wait, cfg_.sound_start_wait_coming);
}

void audio_renderer::follow_lost_device() {
  const bool lost = out_->device_lost();
  const bool was_lost = device_lost_;
  device_lost_ = lost;
  if (!lost || was_lost || written_ == 0 ||
      ctx_.video_render.video_ready_serial != ctx_.audio_render.audio_clock_serial ||
      ctx_.get_master_sync_type() != sync_audio_master)
    return;
  // The sound's clock stood while the device did not answer, and the
  // picture went on. The output now plays in silence: it goes on from the
  // picture, as after a seek (what it holds and the sound before the
  // picture are left out), so that the sound comes back in step with the
  // picture once the device answers again. A play without pictures keeps
  // all its sound.
  out_->reset();
  written_ = 0;
}

bool audio_renderer::held_for_step() const {
  // Without a picture to come the step never ends: the sound plays on.
  return ctx_.get_step() && ctx_.has_working_stream(stream_video) &&
         ctx_.video_decode.video_finished_serial != ctx_.video_packets.serial();
}

bool audio_renderer::skip_sound_before_picture() {
  if (ctx_.video_render.video_ready_serial != ctx_.audio_render.audio_clock_serial ||
      ctx_.get_master_sync_type() != sync_audio_master)
    return false;
  // The picture's time when this sound will be heard: the video clock runs
  // from the picture shown (its time until it is), plus the output's latency.
  double picture = ctx_.video_render.video_ready_pts;
  if (ctx_.video_clock_.serial() == ctx_.audio_render.audio_clock_serial) {
    const double shown = ctx_.video_clock_.get();
    if (!std::isnan(shown)) picture = shown;
  }
  const int left = static_cast<int>(ctx_.audio_render.audio_buf_size) - ctx_.audio_render.audio_buf_index;
  ctx_.audio_render.audio_buf_index += sound_bytes_before_picture(
      picture + heard_latency_, ctx_.audio_render.audio_clock, left, ctx_.audio_render.audio_target.bytes_per_sec,
      ctx_.audio_render.audio_target.frame_size, cfg_.nosync_threshold);
  return ctx_.audio_render.audio_buf_index >= static_cast<int>(ctx_.audio_render.audio_buf_size);
}

void audio_renderer::note_heard() {
  // Heard once the output's cursor moved into what was written since its
  // reset.
  const int bytes_per_sec = ctx_.audio_render.audio_target.bytes_per_sec;
  if (ctx_.audio_render.audio_heard_serial == ctx_.audio_render.audio_clock_serial || bytes_per_sec <= 0) return;
  const double unplayed = out_->get_delay() * bytes_per_sec;
  if (written_ - unplayed < ctx_.audio_render.audio_target.frame_size) return;
  ctx_.audio_render.audio_heard_serial = ctx_.audio_render.audio_clock_serial;
  const double latency = std::chrono::duration<double>(std::chrono::steady_clock::now() - first_written_).count();
  heard_latency_ = std::min(latency, max_heard_latency);
}

void audio_renderer::write_buffered(int run) {
  int free = out_->get_space();
  while (free > 0 && ctx_.audio_render.audio_buf_index < static_cast<int>(ctx_.audio_render.audio_buf_size)) {
    const int n = out_->play(
        ctx_.audio_render.audio_buf + ctx_.audio_render.audio_buf_index,
        std::min(static_cast<int>(ctx_.audio_render.audio_buf_size) - ctx_.audio_render.audio_buf_index, free), 0);
    if (n <= 0) break;
    if (!silence_) ctx_.for_host.played_something = true;
    if (written_ == 0) first_written_ = std::chrono::steady_clock::now();
    written_ += n;
    ctx_.audio_render.audio_buf_index += n;
    free -= n;
  }
  ctx_.audio_render.audio_write_buf_size =
      static_cast<int>(ctx_.audio_render.audio_buf_size) - ctx_.audio_render.audio_buf_index;
  note_heard();
  note_position(run, out_->get_delay());
}

void audio_renderer::note_position(int run, double queued) {
  // Sound of an earlier serial (silence while paused, or what was queued
  // before a seek) no longer tells the position.
  if (std::isnan(ctx_.audio_render.audio_clock) || ctx_.audio_render.audio_target.bytes_per_sec <= 0 ||
      ctx_.audio_render.audio_clock_serial != ctx_.audio_packets.serial())
    return;
  const double position =
      ctx_.audio_render.audio_clock -
      static_cast<double>(ctx_.audio_render.audio_write_buf_size) / ctx_.audio_render.audio_target.bytes_per_sec -
      queued;
  // A pause that came since this pass began holds the position it replied with.
  if (ctx_.take_heard_position(position, ctx_.audio_render.audio_clock_serial, run))
    sync_clock_to_slave(ctx_.external_clock_, ctx_.audio_clock_, cfg_.nosync_threshold);
}

void audio_renderer::take_setup(const audio_setup& setup) {
  ctx_.audio_render.audio_target = setup.target;
  ctx_.audio_render.audio_src = setup.target;
  ctx_.audio_render.audio_hw_buf_size = setup.hw_buf_size;
  ctx_.audio_render.audio_diff_avg_coef = setup.diff_avg_coef;
  ctx_.audio_render.audio_diff_threshold = setup.diff_threshold;
  ctx_.audio_render.audio_diff_avg_count = 0;
  ctx_.audio_render.audio_buf_size = 0;
  ctx_.audio_render.audio_buf_index = 0;
}

bool audio_renderer::take_next() {
  payload_ptr p;
  // Waits for the next frame; the time-out keeps the end test and the
  // output's state going while none comes.
  const int ret = ctx_.audio_frames.pop(p, 10);
  if (ret < 0) return false;
  if (ret == 0) {
    // Short of sound mid-stream: the output plays on while it has sound, and
    // pauses only once it ran dry, until enough is buffered again (it
    // starts at 21 percent). At the end of the input the rest plays out.
    if (out_ && ctx_.demux.eof == eof_reading && out_->is_empty()) out_->pause();
    return true;
  }
  switch (p->kind) {
    case kind_audio_open: {
      take_setup(static_cast<audio_open_marker&>(*p).setup);
      const int r = ctx_.audio_open();
      if (r < 0) {
        // A stop that ended the output's open is no failure of the play.
        if (ctx_.user.stop_request) return false;
        ctx_.set_error_code_once(compose_audio_error(r));
        ctx_.notify_exit("audio_open failed", 0);
        return false;
      }
      return true;
    }
    case kind_segment_switch:
      ctx_.substitute_av_fmt_ctx(slot_audio_render, 0);
      return true;
    case kind_stream_index:
      ctx_.set_stream_index(slot_audio_render, stream_audio, p->stream_index());
      return true;
    default:
      break;
  }
  av_frame* f = p->as_frame();
  if (p->kind == kind_flush || !f || p->serial != ctx_.audio_packets.serial()) {
    // Nothing of this play's is in an output that holds only the last
    // play's tail (taken over): that plays on.
    if (out_ && written_ > 0) out_->reset();
    written_ = 0;
    return true;
  }
  ctx_.audio_render.audio_frame = p;
  const int n = decode_frame(*f);
  silence_ = n < 0;
  if (n < 0) {
    // Silence of one block, in whole sample frames, keeps the time going.
    const int frame_size =
        ctx_.audio_render.audio_target.frame_size > 0 ? ctx_.audio_render.audio_target.frame_size : 1;
    ctx_.audio_render.audio_buf = ctx_.audio_render.silence.data();
    ctx_.audio_render.audio_buf_size =
        static_cast<unsigned>(ctx_.audio_render.silence.size() / frame_size * frame_size);
  } else {
    ctx_.audio_render.audio_buf_size = static_cast<unsigned>(n);
  }
  ctx_.audio_render.audio_buf_index = 0;
  return true;
}

int audio_renderer::synchronize(int count) {
  audio_sync_limits limits;
  limits.avg_coef = ctx_.audio_render.audio_diff_avg_coef;
  limits.avg_nb = cfg_.audio_diff_avg_nb;
  limits.threshold = ctx_.audio_render.audio_diff_threshold;
  limits.nosync_threshold = cfg_.nosync_threshold;
  limits.correction_percent_max = cfg_.sample_correction_percent_max;
  limits.src_freq = ctx_.audio_render.audio_src.freq;
  sync_.diff_cum = ctx_.audio_render.audio_diff_cum;
  sync_.avg_count = ctx_.audio_render.audio_diff_avg_count;
  const bool master = ctx_.get_master_sync_type() == sync_audio_master;
  const int wanted =
      audio_wanted_samples(count, master, ctx_.audio_clock_.get() - ctx_.get_master_clock(), sync_, limits);
  ctx_.audio_render.audio_diff_cum = sync_.diff_cum;
  ctx_.audio_render.audio_diff_avg_count = sync_.avg_count;
  return wanted;
}

int audio_renderer::decode_frame(av_frame& payload) {
  AVFrame* frame = payload.frame;
  if (!frame || ctx_.get_stream(slot_audio_render, stream_audio, nullptr) == nullptr) return err_bad_argument;
  const int rate = frame->sample_rate;
  if (rate <= 0 || frame->nb_samples <= 0) return err_bad_argument;

  // The frame's time in samples. Its pts is in the stream's time base.
  int64_t pts = AV_NOPTS_VALUE;
  if (frame->pts != AV_NOPTS_VALUE && frame->time_base.num > 0 && frame->time_base.den > 0) {
    pts = av_rescale_q(frame->pts, frame->time_base, AVRational{1, rate});
  } else if (ctx_.audio_render.next_audio_pts != AV_NOPTS_VALUE && ctx_.audio_render.audio_src.freq > 0) {
    pts = av_rescale_q(ctx_.audio_render.next_audio_pts, AVRational{1, ctx_.audio_render.audio_src.freq},
                       AVRational{1, rate});
  }
  if (pts != AV_NOPTS_VALUE) ctx_.audio_render.next_audio_pts = pts + frame->nb_samples;

  AVChannelLayout layout{};
  if (frame->ch_layout.nb_channels > 0 && frame->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC)
    av_channel_layout_copy(&layout, &frame->ch_layout);
  else
    av_channel_layout_default(&layout, frame->ch_layout.nb_channels > 0 ? frame->ch_layout.nb_channels : 2);
  const int wanted = synchronize(frame->nb_samples);
  const AVSampleFormat fmt = static_cast<AVSampleFormat>(frame->format);
  audio_params& src = ctx_.audio_render.audio_src;
  audio_params& dst = ctx_.audio_render.audio_target;  // swresample takes the layouts non-const

  if (fmt != src.fmt || av_channel_layout_compare(&layout, &src.ch_layout) != 0 || rate != src.freq ||
      (wanted != frame->nb_samples && !ctx_.audio_render.swr)) {
    swr_free(&ctx_.audio_render.swr);
    int r =
        swr_alloc_set_opts2(&ctx_.audio_render.swr, &dst.ch_layout, dst.fmt, dst.freq, &layout, fmt, rate, 0, nullptr);
    if (r < 0 || !ctx_.audio_render.swr || swr_init(ctx_.audio_render.swr) < 0) {
      ENGINE_LOG(log_status,
               "Cannot create sample rate converter for conversion of %d Hz %s %d channels to %d Hz %s %d "
               "channels!\n",
               rate, av_get_sample_fmt_name(fmt), layout.nb_channels, dst.freq, av_get_sample_fmt_name(dst.fmt),
               dst.channels);
      swr_free(&ctx_.audio_render.swr);
      av_channel_layout_uninit(&layout);
      return err_no_memory;
    }
    src.fmt = fmt;
    src.freq = rate;
    av_channel_layout_uninit(&src.ch_layout);
    av_channel_layout_copy(&src.ch_layout, &layout);
    src.channels = layout.nb_channels;
  }
  av_channel_layout_uninit(&layout);

  int size = 0;
  if (ctx_.audio_render.swr) {
    const int out_count = static_cast<int>(static_cast<int64_t>(wanted) * dst.freq / rate + 256);
    const int out_size = av_samples_get_buffer_size(nullptr, dst.channels, out_count, dst.fmt, 0);
    if (out_size < 0) {
      ENGINE_LOG(log_status, "av_samples_get_buffer_size() failed\n");
      return out_size;
    }
    if (wanted != frame->nb_samples &&
        swr_set_compensation(ctx_.audio_render.swr, (wanted - frame->nb_samples) * dst.freq / rate,
                             wanted * dst.freq / rate) < 0)
      ENGINE_LOG(log_status, "swr_set_compensation() failed\n");
    av_fast_malloc(&ctx_.audio_render.audio_buf1, &ctx_.audio_render.audio_buf1_size, static_cast<size_t>(out_size));
    if (!ctx_.audio_render.audio_buf1) return err_no_memory;
    uint8_t* out_planes[] = {ctx_.audio_render.audio_buf1};
    const int converted = swr_convert(ctx_.audio_render.swr, out_planes, out_count,
                                      const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (converted < 0) {
      ENGINE_LOG(log_status, "swr_convert() failed\n");
      return converted;
    }
    if (converted == out_count) {
      ENGINE_LOG(log_status, "audio buffer is probably too small\n");
      if (swr_init(ctx_.audio_render.swr) < 0) swr_free(&ctx_.audio_render.swr);
    }
    ctx_.audio_render.audio_buf = ctx_.audio_render.audio_buf1;
    size = converted * dst.channels * av_get_bytes_per_sample(dst.fmt);
  } else {
    ctx_.audio_render.audio_buf = frame->data[0];
    size = av_samples_get_buffer_size(nullptr, frame->ch_layout.nb_channels, frame->nb_samples, fmt, 1);
  }

  if (pts != AV_NOPTS_VALUE) {
    const double start = static_cast<double>(pts) / rate;
    ctx_.audio_render.audio_clock =
        (start >= 0 && start <= 1e12) ? start + static_cast<double>(frame->nb_samples) / rate : 0.0;
  } else {
    ctx_.audio_render.audio_clock = NAN;
  }
  ctx_.audio_render.audio_clock_serial = payload.serial;
  return size;
}

}  // namespace

void run_audio_render(play_context& ctx, std::shared_ptr<audio_out>& out) { audio_renderer(ctx, out).run(); }

}  // namespace zorvi
