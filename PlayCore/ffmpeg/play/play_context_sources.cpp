// The play context's locations and byte sources, its segment switch, the
// timer step (buffering and time-outs), the resolution switch and the dump.
#include "PlayCore/ffmpeg/demux/demuxer.h"
#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/net/accelerator_link.h"
#include "PlayCore/ffmpeg/net/service_constants.h"
#include "PlayCore/ffmpeg/output/audio_out.h"
#include "PlayCore/ffmpeg/play/play_context.h"
#include "PlayCore/ffmpeg/core/engine_log.h"
#include "PlayCore/ffmpeg/source/source.h"
#include "PlayCore/ffmpeg/play/source_factory.h"
#include "PlayCore/ffmpeg/output/video_out.h"
#include "PlayCore/ffmpeg/zorvi_gctx.h"

#include "platform/time/clock.h"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <cmath>

namespace zorvi {

// Keeps the play's locations and one source for each, moves the demuxer between sources and
// segments, and runs the periodic step that notices empty queues and time-outs. An open makes the
// sources, puts them in the list under `lock` and, when it replaces a location, raises a reopen
// request and wakes the demuxer. The lists, the reader and writer indices and the current source
// share `lock`; a source is copied out under it and called only after it is released, since a
// source may call back into this context.
int play_context::open(const std::string& url, int keep) {
  if (url.empty()) return err_bad_argument;
  return open(std::vector<std::string>{url}, keep);
}

int play_context::open(const std::vector<std::string>& urls, int keep) {
  if (urls.empty()) return err_bad_argument;
  // The sources get their host before the lock is taken: a source calls
  // its host under its own lock, and the host's calls may take this one.
  std::vector<std::pair<std::string, std::shared_ptr<source>>> made;
  for (const std::string& url : urls) {
    // An entry that is empty or gets no source is left out of both lists, so one index means the
    // same location in `urls_` and `sources_`. From "a", "", "b" the location "b" gets index 1,
    // not 2.
    if (url.empty()) continue;
    std::shared_ptr<source> src = make_source(url);
    if (!src) continue;
    src->set_host(this);
    made.emplace_back(url, src);
  }
  // Declared outside the locked block, so the old sources are retired, and perhaps destroyed,
  // after the lock is released.
  std::vector<std::shared_ptr<source>> replaced;
  {
    qel::utils::Scoped_Lock guard(lock);
    if (!keep) {
      urls_.clear();
      replaced.swap(sources_);
    }
    // With `keep` the new entries go behind the ones already there, whose indices stay valid.
    for (auto& entry : made) {
      urls_.push_back(entry.first);
      sources_.push_back(entry.second);
    }
    if (!keep) {
      // A location starts where the command line's -ss says, unless it
      // says otherwise itself when its source opens; never where the last
      // one was, nor where the last one's own start was.
      user.start_position = settings_.ss;
      // A prefix test on the first location alone; it selects the shorter time limits in on_timer.
      host.ad_mode = !urls_.empty() && urls_.front().compare(0, zq_ad_scheme.size(), zq_ad_scheme) == 0;
      // Nor does it inherit the last one's buffering.
      timer.buffering = 0;
      timer.buffer_pending = 0;
      // -1 stands for no bytes yet; on_timer then goes by the length of the buffering alone.
      timer.last_progress = -1;
      user.reopen_request = 1;
    }
  }
  // Outside the lock: a source's call on its host may take it.
  if (!keep) {
    end_location(std::move(replaced));
    wake_demuxer();
  }
  return 0;
}

// The pointers must not be null: open skips a location without a source, and end_sources tests the
// current one before adding it. The options are restored only after all the sources are retired.
void play_context::end_location(std::vector<std::shared_ptr<source>> sources) {
  // The demuxer's source among them returns from a blocked read and is
  // closed by the reopen.
  for (const std::shared_ptr<source>& src : sources) src->retire();
  play_options_.restore();
}

// Works on a copy, so the lists survive a stop. The current source may already have been dropped
// from the list by an open, and is added so that it is retired as well; retire can therefore reach
// the same source twice.
void play_context::end_sources() {
  std::vector<std::shared_ptr<source>> all;
  {
    qel::utils::Scoped_Lock guard(lock);
    all = sources_;
    if (current_source_ && std::find(all.begin(), all.end(), current_source_) == all.end())
      all.push_back(current_source_);
  }
  end_location(std::move(all));
}

void play_context::segments_known(int n) { set_segment_count(n); }

void play_context::end_play(int error_word, const char* reason, int code) {
  // The error goes in before the notice, so a receiver that asks for it finds it set.
  set_error_code_once(error_word);
  notify_exit(reason, code);
}

void play_context::bytes_arrived() { mark_progress(); }
int play_context::play_error() const { return error(); }
double play_context::play_clock() const {
  const double clock = get_master_clock();
  return std::isnan(clock) ? 0.0 : clock;  // no clock yet (or a flushed one)
}
bool play_context::downloads_held() const { return user.demux_hold != 0; }
// stop raises `stop_request` before it aborts the source, so a source that asks during its abort
// already gets true.
bool play_context::play_stopping() const { return user.abort_request != 0 || user.stop_request == 1; }
bool play_context::byte_seek_pending() const {
  qel::utils::Scoped_Lock guard(lock);
  return (pending_seek.seek_flags & AVSEEK_FLAG_BYTE) != 0;
}
void play_context::start_at(double seconds) { user.start_position = seconds; }
option_backup& play_context::play_options() { return play_options_; }
download_requests& play_context::downloads() { return downloads_; }

// Failure shows as a null pointer, which the caller has to test.
std::shared_ptr<source> play_context::make_source(const std::string& url) {
  std::shared_ptr<source> src;
  create_source(url, src);
  return src;
}

std::string play_context::url() const {
  qel::utils::Scoped_Lock guard(lock);
  if (reader_index_ < 0 || reader_index_ >= static_cast<int>(urls_.size())) return std::string();
  return urls_[reader_index_];
}

bool play_context::has_next_source() const {
  qel::utils::Scoped_Lock guard(lock);
  // With three sources, index 2 still gives true and index 3 gives false.
  return demux.demux_state != demux_opened && reader_index_ < static_cast<int>(sources_.size());
}

// The flag is raised even when there is no source or `abort_source` is 0; launch_threads clears it
// for the next play.
void play_context::request_abort(int abort_source) {
  std::shared_ptr<source> src = current_source();
  if (abort_source && src) src->abort();
  user.abort_request = 1;
}

int play_context::get_reader_index() const {
  qel::utils::Scoped_Lock guard(lock);
  return reader_index_;
}

// Stored unchecked. The readers compare it with the list at each use, because an open can shorten
// the list under an index that was valid, such as 2 with a new list of one.
void play_context::set_reader_index(int i) {
  qel::utils::Scoped_Lock guard(lock);
  reader_index_ = i;
}

int play_context::get_writer_index() const {
  qel::utils::Scoped_Lock guard(lock);
  return writer_index_;
}

void play_context::set_writer_index(int i) {
  qel::utils::Scoped_Lock guard(lock);
  writer_index_ = i;
}

// On refusal `out` is left as it was. On success the caller's copy keeps the source alive even if
// an open replaces the list meanwhile.
int play_context::get_reader_source(std::shared_ptr<source>& out) const {
  qel::utils::Scoped_Lock guard(lock);
  if (reader_index_ < 0 || reader_index_ >= static_cast<int>(sources_.size())) return err_refused;
  out = sources_[reader_index_];
  return 0;
}

int play_context::get_writer_source(std::shared_ptr<source>& out) const {
  qel::utils::Scoped_Lock guard(lock);
  if (writer_index_ < 0 || writer_index_ >= static_cast<int>(sources_.size())) return err_refused;
  out = sources_[writer_index_];
  return 0;
}

std::shared_ptr<source> play_context::current_source() const {
  qel::utils::Scoped_Lock guard(lock);
  return current_source_;
}

void play_context::set_current_source(std::shared_ptr<source> s) {
  qel::utils::Scoped_Lock guard(lock);
  current_source_ = std::move(s);
}

// The 64-bit field keeps each 32-bit tick apart from the -1 of no progress: tick 0xFFFFFFFF is
// stored as 4294967295.
void play_context::mark_progress() { timer.last_progress = static_cast<int64_t>(tick_now()); }

uint32_t play_context::tick_now() const { return platform::tick_count(); }

void play_context::post_timer_tick() {
  // Posted to the engine's I/O service when the engine runs this context,
  // so that a source's timer step runs where its network work runs.
  std::weak_ptr<play_context> self = weak_from_this();
  zorvi_gctx* engine = zorvi_gctx::instance();
  const int state = engine->get_state();
  // A context that no shared_ptr owns, or an engine outside these states, gets the step directly
  // on the calling thread.
  if (!self.expired() && state >= qel::common::Module::INITIALIZED && state <= qel::common::Module::RUNNING) {
    boost::asio::post(engine->get_io_service(), [self] {
      // The weak pointer does not prolong the context's life: a step still queued when the context
      // is gone does nothing.
      if (std::shared_ptr<play_context> ctx = self.lock()) ctx->on_timer(0);
    });
    return;
  }
  on_timer(0);
}

// For the demuxer slot, uses segment `n`'s context if there is one and otherwise opens the demuxer
// on it. For the other slots `n` only appears in the log: the slot takes over the context the
// demuxer slot holds.
int play_context::substitute_av_fmt_ctx(int slot, int n) {
  if (slot == slot_demuxer) {
    if (!get_segment_context(n)) {
      std::shared_ptr<source> src = current_source();
      if (src) {
        int64_t pos = 0;
        src->seek(pos, 0, 0);
        // Buffering starts at once here, without the second look on_timer waits for. As there, a
        // paused play does not start it.
        if (!src->is_data_ready(0, 3) && !get_paused()) {
          ENGINE_LOG(log_status, "ID_BUFFER_EMPTY\n");
          timer.buffering = 1;
          timer.buffer_start = tick_now();
        }
      }
      const int ret = demuxer_ ? demuxer_->open(n) : err_refused;
      if (ret < 0) {
        ENGINE_LOG(log_info, "play_context::substitute_av_fmt_ctx failed to reopen demuxer ret %d\n", ret);
        return ret;
      }
    } else {
      use_segment_context(n);
    }
    ENGINE_LOG(log_info, "play_context::substitute_av_fmt_ctx mic_[%d] substitutes for ic_[%d]\n", n, 0);
    return 0;
  }
  if (slot >= 1 && slot < slot_count) {
    qel::utils::Scoped_Lock guard(lock);
    // An empty demuxer slot leaves the target slot's context in place, and the call still
    // succeeds.
    if (slots_[slot_demuxer]) slots_[slot] = slots_[slot_demuxer];
    ENGINE_LOG(log_info, "play_context::substitute_av_fmt_ctx ic_[%d] -> ic_[%d]\n", slot, 0);
    return 0;
  }
  return err_bad_argument;
}

int play_context::switch_resolution(const std::string& type) {
  std::shared_ptr<source> src = current_source();
  if (!src) return err_not_open;
  // Asking again for the type already requested leaves the play undisturbed.
  if (type != src->requested_stream_type()) {
    // The source reopens at the new type where the play is now.
    user.start_position = get_position();
    // The new type and the interrupted flag are set before the abort, so whoever sees the read end
    // finds both in place.
    src->switch_stream_type(type);
    user.source_interrupted = 1;
    src->abort();
    wake_demuxer();
  }
  return 0;
}

// Milliseconds from `since` to `now` on the wrapping tick clock; a clock that
// went backwards counts as no time.
static int64_t elapsed(uint32_t now, uint32_t since) {
  // The unsigned difference survives the wrap: since 4294967291 and now 5 gives 10. Since 200 and
  // now 100 gives -100, which is returned as 0.
  const int32_t d = static_cast<int32_t>(now - since);
  return d < 0 ? 0 : d;
}

int play_context::on_timer(int ms) {
  if (state == play_stopped || (ms != 500 && ms != 0)) return 0;
  // Each accepted call flips the phase, so the writer's source gets its timer on every other 500
  // ms tick, about once a second. A call with 0 reaches it in either phase, but flips the phase
  // too.
  const int phase = timer.tick_phase.fetch_xor(1);
  if (phase == 0 || ms == 0) {
    std::shared_ptr<source> writer;
    if (get_writer_source(writer) == 0 && writer) writer->timer(ms);
  }
  const uint64_t host_window = host.host_window;
  // A host window of 0 means there is none to watch. Once a real one is gone, the buffering and
  // time-out checks below are skipped.
  if (host_window && !window_exists(host_window)) {
    set_error_code_once(play_error_host_gone);
    quit_creator_thread();
    return 0;
  }
  const uint32_t now = tick_now();
  std::shared_ptr<source> src = current_source();

  if (demux.eof != eof_reading) {
    // The input was read to its end: empty queues are the end of the media,
    // not a wait for data, and a complete play never ends in a time-out.
    timer.buffering = 0;
    timer.buffer_pending = 0;
  } else if (!timer.buffering && video_packets.size() == 0 && video_frames.size() == 0 && !get_paused() && src &&
             !src->is_local()) {
    // The first empty look only marks the wait as pending; a later one starts buffering if no
    // refill was seen in between. A gap shorter than a tick is thus not reported.
    if (!timer.buffer_pending) {
      timer.buffer_pending = 1;
    } else {
      timer.buffer_pending = 0;
      ENGINE_LOG(log_status, "ID_BUFFER_EMPTY\n");
      timer.buffering = 1;
      timer.buffer_start = now;
    }
  }
  // Ending a wait takes a packet and more than 3 frames of one kind, while starting it takes empty
  // video queues, so the state does not flicker around one value. It also serves a play with sound
  // only: with 5 audio packets and 4 audio frames, the pending mark set above is cleared again in
  // the same step and buffering never starts.
  if ((timer.buffering || timer.buffer_pending) && ((video_packets.size() > 0 && video_frames.size() > 3) ||
                                                    (audio_packets.size() > 0 && audio_frames.size() > 3))) {
    timer.buffer_pending = 0;
    if (timer.buffering) {
      timer.buffering = 0;
      ENGINE_LOG(log_status, "ID_BUFFER_FULL: seg %d st %d\n", src ? src->current_segment() : 0, src ? src->state() : 0);
    }
  }

  const int64_t open_limit = host.ad_mode ? 10000 : 40000;
  const uint32_t opened_at = demux.open_start;
  // An `open_start` of 0 means no open is being timed; it is zeroed below so that one slow open is
  // reported once.
  if (opened_at && elapsed(now, opened_at) > open_limit) {
    demux.open_start = 0;
    set_error_code_once(play_error_timeout);
    post_message(host.video_window, WM_PLAY_VIDEO_CLOSE, 0, 0);
    return 0;
  }
  const int64_t limit = host.ad_mode ? 10000 : 30000;
  const int64_t hard_limit = host.ad_mode ? 20000 : 40000;
  const int64_t progress = timer.last_progress;
  const int64_t buffered_for = elapsed(now, timer.buffer_start);
  // Bytes that still arrive extend the wait, but only to the hard limit. Outside ad mode, 31 s of
  // buffering with bytes 5 s ago goes on, the same with none for 30 s ends the play, and beyond 40
  // s it ends in either case.
  if (timer.buffering && buffered_for > limit &&
      (progress == -1 || elapsed(now, static_cast<uint32_t>(progress)) >= limit || buffered_for > hard_limit)) {
    timer.buffering = 0;
    set_error_code_once(play_error_timeout);
    post_message(host.video_window, WM_PLAY_VIDEO_CLOSE, 0, 0);
  }
  return 0;
}

int play_context::dump(const std::vector<std::string>& args, std::ostream& out) {
  const std::string what = args.empty() ? std::string() : args[0];
  if (what == "source") {
    std::shared_ptr<source> src = current_source();
    if (!src) {
      out << "\tsource unassigned";
      return err_not_open;
    }
    // `args` has at least one entry here, since an empty list leaves `what` empty, so begin() + 1
    // is valid.
    return src->dump(std::vector<std::string>(args.begin() + 1, args.end()), out);
  }
  if (what == "shm") {
    open_accelerator_shm(get_accelerator_link(), accelerator_open_all);
    const std::string status = dump_accelerator_status();
    out << (status.empty() ? "Shm info is not acquired successfully" : status);
    return 0;
  }
  if (what == "vo") {
    if (!std::atomic_load(&video_out_)) {
      out << "\tvo unassigned";
      return err_not_open;
    }
    // Prints the text last given to publish_video_out_state and makes no call on the output
    // itself.
    qel::utils::Scoped_Lock guard(video_out_state_lock_);
    out << video_out_state_;
    return 0;
  }
  if (what == "ao") {
    // The copy keeps the output alive through its dump even if audio_open replaces it meanwhile.
    std::shared_ptr<audio_out> ao = std::atomic_load(&audio_out_);
    if (!ao) {
      out << "\tao unassigned";
      return err_not_open;
    }
    return ao->dump(out);
  }
  if (what == "playctx") {
    out << "\tao " << audio_render.ao_index << " vo " << video_render.vo_index << "\n";
    out << "\tabuf " << audio_render.audio_buf_index << "/" << audio_render.audio_buf_size << "\n";
    out << "\tafq " << audio_frames.size() << " apq " << audio_packets.size() << "\n";
    out << "\tvfq " << video_frames.size() << " vpq " << video_packets.size() << "\n";
    out << "\tcmt " << get_position() << " id " << id << "\n";
    out << "\tnrs " << get_reader_index() << " nws " << get_writer_index() << "\n";
    out << "\tpst " << demux.demux_state << " st " << state << "\n";
    out << "\tsfs " << video_render.vo_width << "x" << video_render.vo_height << "\n";
    {
      // Position and flags are read under one lock so that they belong together; sbpos is 0 unless
      // the seek is in bytes.
      qel::utils::Scoped_Lock guard(lock);
      out << "\tstpos " << pending_seek.seek_pos << " sbpos "
          << (pending_seek.seek_flags & AVSEEK_FLAG_BYTE ? pending_seek.seek_pos : 0) << "\n";
    }
    out << "\twid " << host.host_window << "\n";
    out << "\tmute " << user.mute << " dp " << user.demux_hold << "\n";
    out << "\trfps ";
    // Without the cast a uint8_t would be written as a character: 65 would print as A.
    for (uint8_t count : video_render.rfps) out << static_cast<int>(count) << " ";
    out << "\n";
    out << "\tbase_frame_rate " << video_decode.r_frame_rate_num << "/" << video_decode.r_frame_rate_den << "\n";
    return 0;
  }
  out << "Available commands:\n"
      << "\tdump source\n"
      << "\tdump playctx\n"
      << "\tdump ao\n"
      << "\tdump vo\n"
      << "\tdump shm\n";
  return err_bad_argument;
}

}  // namespace zorvi
