#pragma once
// One play of one media location: the byte sources, the demuxer, the three
// decoders, the outputs, six payload queues, three clocks and six threads.
#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/core/host_messages.h"
#include "PlayCore/ffmpeg/core/option_backup.h"
#include "PlayCore/ffmpeg/output/audio_params.h"
#include "PlayCore/ffmpeg/play/av_clock.h"
#include "PlayCore/ffmpeg/play/payload_queue.h"
#include "PlayCore/ffmpeg/play/play_settings.h"
#include "PlayCore/ffmpeg/play/sound_tail.h"
#include "PlayCore/ffmpeg/source/source_host.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

namespace platform {
class open_stopper;
}

namespace zorvi {

class source;
class demuxer;
class audio_decoder;
class video_decoder;
class subtitle_decoder;
class video_out;
class audio_out;

// Window messages the engine posts to its own video window.
constexpr uint32_t WM_PLAY_VIDEO_LAYOUT = 1124;
constexpr uint32_t WM_PLAY_VIDEO_CLOSE = 1125;

// Media types of the stream tables.
enum stream_type : int { stream_video = 0, stream_audio = 1, stream_subtitle = 2 };
// Format-context slots.
enum fmt_slot : int {
  slot_demuxer = 0,
  slot_video_decoder = 1,
  slot_audio_decoder = 2,
  slot_subtitle_decoder = 3,
  slot_video_render = 4,
  slot_audio_render = 5,
  slot_count = 6,
};
// `demux_state`: what the demux thread's last open or read gave.
enum demux_state_value : int {
  demux_not_opened = 0,
  demux_opened = 1,
  demux_end_of_input = 3,
  demux_open_failed = 4,
};
// `eof`: where the demux thread is with the end of the input.
enum eof_state : int { eof_reading = 0, eof_reached = 1, eof_markers_sent = 2 };
// `state`: whether the play's threads run (start, stop).
enum play_state : int { play_running = 0, play_stopped = 1 };
// `picture_changes`: what the video render thread applies to its output.
enum picture_change : int { picture_change_equaliser = 1, picture_change_aspect = 2 };
// How a seek's value counts (seek, stream_seek): from the position, a
// percentage (taken as a position), or a position in the media.
enum seek_kind : int { seek_relative = 0, seek_to_percent = 1, seek_to_position = 2 };
// Requests to the video render thread (`window_flags`).
enum window_flag : int { window_repaint = 1, window_resize = 2 };
enum sync_type : int { sync_audio_master = 0, sync_video_master = 1, sync_external_clock = 2 };

using format_context_ptr = std::shared_ptr<AVFormatContext>;

// Wraps a format context so that the last holder closes it, and frees a
// caller-supplied I/O context (which avformat_close_input leaves alone).
format_context_ptr share_format_context(AVFormatContext* ic);

class play_context : public std::enable_shared_from_this<play_context>, public source_host {
 public:
  // Settings from the engine configuration, or the given ones.
  play_context();
  explicit play_context(const play_settings& settings);
  virtual ~play_context();
  play_context(const play_context&) = delete;
  play_context& operator=(const play_context&) = delete;

  // ---- life cycle and user operations -----------------------------------
  // Starts the play's threads; when one cannot be made, those made are
  // stopped and the result (and the play's error) is err_no_memory.
  virtual int start();
  virtual int stop();
  virtual int on_timer(int ms);
  virtual int open(const std::string& url, int keep);
  virtual int set_mute(int flag);
  virtual int toggle_pause();
  virtual int seek(float seconds, int type);
  virtual int set_volume(int value, int absolute);
  virtual int set_aspect(float aspect);
  virtual int switch_resolution(const std::string& stream_type);
  virtual int set_contrast(int v);
  virtual int set_brightness(int v);
  virtual int set_saturation(int v);
  virtual int dump(const std::vector<std::string>& args, std::ostream& out);

  int open(const std::vector<std::string>& urls, int keep);
  int stream_seek(int64_t pos, int64_t increment, int by_bytes, int absolute);
  void stream_toggle_pause();
  void step_to_next_frame();
  // Paused as the user sees it: paused, or running only to show one picture.
  bool user_paused() const;
  // After a seek: a paused context shows the new picture and stays paused.
  void step_if_paused();
  // After the picture of a step is shown: paused again, unless the user let
  // the context run on meanwhile. Only a picture of the current position
  // (`serial` of the video packets) ends it: one taken before a seek that
  // came meanwhile leaves the seek's own step running.
  void end_step(int serial);
  int get_master_sync_type() const;
  double get_master_clock() const;
  double get_position() const;
  // After a seek the position is the seek's target until the new position's
  // sound or picture moves it: what was heard or shown before (a later
  // point, after a backward seek) no longer counts. No picture of the new
  // position has been shown yet.
  void restart_position(double seconds);
  // The renderers move the position with what they show and write. Each
  // takes the run's number before it looks at `paused`, and the position
  // moves only if no pause or resume came since: a pause holds the position
  // it replied with, even against a pass that found its picture due just
  // before the pause.
  int run_number() const { return run_number_; }
  bool take_shown_position(double pts, int run);
  bool take_heard_position(double seconds, int serial, int run);  // and the audio clock
  int open_stream(int index);
  int close_stream(int index);

  // ---- stream tables and format-context slots ----------------------------
  void set_stream_index(int slot, int type, int index);
  int get_stream_index(int slot, int type) const;
  // The demuxer chose a stream of the type (stream_video, stream_audio) and
  // its decoder did not fail: pictures or sound are on their way (a step
  // ends; the first picture and the first sound may wait for each other),
  // also before the render thread has taken the stream.
  bool has_working_stream(int type) const;
  // The slot's format context (a reference held for the caller).
  format_context_ptr format_context(int slot) const;
  void set_format_context(int slot, format_context_ptr ic);
  void release_format_contexts();
  // The selected stream of `type` in the slot's context, with that context.
  AVStream* get_stream(int slot, int type, format_context_ptr* holder) const;
  static int alloc_format_context(AVFormatContext** out);
  int set_segment_context(int n, format_context_ptr ic);
  int use_segment_context(int n);
  format_context_ptr get_segment_context(int n) const;
  void release_segment_contexts(int n);
  int set_segment_count(int n);
  int substitute_av_fmt_ctx(int slot, int n);

  // ---- sources ------------------------------------------------------------
  bool has_next_source() const;
  void request_abort(int abort_source);
  int get_reader_index() const;
  void set_reader_index(int i);
  int get_writer_index() const;
  void set_writer_index(int i);
  int get_reader_source(std::shared_ptr<source>& out) const;
  int get_writer_source(std::shared_ptr<source>& out) const;
  std::shared_ptr<source> current_source() const;
  void set_current_source(std::shared_ptr<source> s);
  std::string url() const;

  // ---- what the play's sources may ask (source_host) ------------------------
  // Each source gets the context as its host when the context takes it for
  // a location, and loses it when the play stops or another location
  // replaces it (the source is retired then).
  void segments_known(int n) override;
  void end_play(int error_word, const char* reason, int code) override;
  void bytes_arrived() override;
  int play_error() const override;
  double play_clock() const override;
  bool downloads_held() const override;
  bool play_stopping() const override;
  bool byte_seek_pending() const override;
  void start_at(double seconds) override;
  // Restored when the play stops and when another location replaces the
  // one that set them.
  option_backup& play_options() override;
  // Asked by the console's commands and the locations' options; the play's
  // own, a later play starts without them.
  download_requests& downloads() override;

  // ---- notifications --------------------------------------------------------
  void notify_exit(const char* reason, int code);
  // The end of the media: notify_exit, after a play that showed and sounded
  // nothing got play_error_nothing_played. Only the first call acts.
  void end_of_media(const char* reason);
  // Whether no selected video or audio stream is left whose decoder may
  // still give frames.
  bool nothing_left_to_decode() const;
  void post_close(int code);
  // Posts a heap text (std::malloc'ed, freed by the receiver; freed here
  // when the post fails) to the host application's main window.
  bool post_status_text(const char* text);
  void set_demux_hold(int v);
  void mark_progress();
  // The error code a play ends with; only the first one set stays.
  void set_error_code_once(int code);
  int error() const { return error_code.load(); }

  // ---- picture controls -------------------------------------------------------
  // The render thread owns the video output: the controls are handed over
  // here and applied by it before it draws (and once to a new output).
  // True when something changed.
  bool apply_picture_controls(video_out& out);
  // "dump vo" may come from any thread: the video render thread, which owns
  // the output, publishes the output's dump whenever it changes.
  void publish_video_out_state(const std::string& text);

  // ---- audio set-up (audio decoder and audio render thread) ----------------
  int audio_open_pre(const AVChannelLayout* layout, int channels, int sample_rate, audio_params* out);
  int audio_open();
  // Stopped by stop(): a sound output being opened gives up at once instead
  // of keeping the stop waiting for its device (a sound server that does not
  // answer). A new one for each start.
  const std::shared_ptr<platform::open_stopper>& output_stopper() const { return output_stopper_; }
  // What the sound output was opened with.
  sound_tail::format output_format() const {
    return {audio_out_given_.freq, audio_out_given_.channels, audio_out_given_.fmt};
  }

  // ---- components -----------------------------------------------------------
  const play_settings& settings() const { return settings_; }
  demuxer* get_demuxer() const { return demuxer_.get(); }
  audio_decoder* get_audio_decoder() const { return audio_decoder_.get(); }
  video_decoder* get_video_decoder() const { return video_decoder_.get(); }
  subtitle_decoder* get_subtitle_decoder() const { return subtitle_decoder_.get(); }

  // Runs the timer step once, off the demux thread when the engine runs.
  void post_timer_tick();

  // ---- wake-ups: the play threads wait instead of polling ---------------------
  // Wakes the demux thread (a seek, a reopen, the hold released, pause, stop,
  // a packet queue down to its mark).
  void wake_demuxer();
  // The demux thread's wait between passes: until woken or `ms` passed.
  void wait_demuxer(int ms);
  // A change the render threads wait for besides their queues: pause, step,
  // mute, the window flags, picture controls, stop.
  void notify_change();
  uint64_t change_count() const { return change_seq_.load(); }
  // Returns at once when a change came after `seen`, else waits up to `timeout`.
  void wait_change(uint64_t seen, std::chrono::microseconds timeout);
  // Sets window flags (window_repaint, window_resize) for the video render thread.
  void request_window_update(int flags);

  // ---- state, grouped by the thread that owns it ------------------------------
  // Seven threads meet here: the user's (the bridge's play thread, the window
  // procedure, the console reader), the demux thread, three decoder threads,
  // two render threads, and the engine's timer thread. Each group says who
  // writes and who reads. A field another thread reads is atomic or guarded;
  // the rest is touched by its owner alone.

  // Identity and life cycle: set by the creator thread before start().
  uint64_t id = 0;
  mutable std::recursive_mutex lock;  // open, start, seek requests, format-context slots
  std::atomic<play_state> state{play_stopped};
  std::thread::id creator_thread;

  // Requests of the user's thread, read by the play threads; each one wakes
  // the thread it concerns (wake_demuxer, notify_change).
  std::atomic<int> abort_request{0};
  std::atomic<int> stop_request{0};
  std::atomic<int> reopen_request{0};
  std::atomic<int> source_interrupted{0};  // the resolution switch restarts the source
  std::atomic<int> seek_req{0};            // with the pending seek below, under `lock`
  std::atomic<int> paused{0};              // with `step`: changed only under pause_lock_
  std::atomic<int> step{0};                // (the demux and video render threads change them too)
  std::atomic<int> mute{0};
  std::atomic<int> volume{0};              // what a new audio output starts with
  std::atomic<double> start_position{-1.0};  // `ss`: where an open starts (-1: the start)
  std::atomic<int> demux_hold{0};
  std::atomic<int> force_refresh{0};
  std::atomic<int> window_flags{0};        // window_flag bits, set by request_window_update
  std::atomic<int> picture_contrast{0};    // picture controls for the video render thread
  std::atomic<int> picture_brightness{0};
  std::atomic<int> picture_saturation{0};
  std::atomic<float> picture_aspect{0.0f};  // 0: not set
  std::atomic<int> picture_changes{0};      // picture_change bits
  std::atomic<uint32_t> last_seek_tick{0};  // the seek guard, on the user's thread
  std::atomic<int> seek_accepted{0};

  // Pending seek: written by stream_seek, taken by the demux thread, both
  // under `lock`.
  int64_t seek_target = 0;
  int64_t seek_increment = 0;
  int seek_by_bytes_flag = 0;
  int seek_absolute = seek_relative;  // the seek_kind

  // Demux thread. The working copy of the seek is read by dump under `lock`;
  // the atomics are read by the render threads, the timer and dump.
  int64_t seek_pos = 0;
  int64_t seek_rel = 0;
  int seek_flags = 0;
  int seek_abs = seek_relative;
  std::atomic<int64_t> last_seek_pos{0};
  std::atomic<int> last_paused{0};
  std::atomic<int> read_pause_return{0};
  std::atomic<int> queue_attachments_req{0};
  std::atomic<int> eof{eof_reading};
  std::atomic<int> demux_state{demux_not_opened};
  std::atomic<int> realtime{0};               // always 0
  int seek_by_bytes = -1;                     // -1: the demuxer's open decides
  std::atomic<int> show_mode{0};              // -1: the demuxer's open decides
  std::atomic<double> max_frame_duration{0.0};  // set by the demuxer's open
  std::atomic<int> r_frame_rate_num{0};
  std::atomic<int> r_frame_rate_den{0};
  std::atomic<uint32_t> open_start{0};        // tick of the open in progress, for the timer
  // An online video's marks, taken at each open: read by the seek and by
  // the end check of the render threads.
  std::atomic<int> content_tail_ms{-1};       // -1: none
  std::atomic<double> total_duration{0.0};    // seconds; 0: unknown

  // Decoder threads; read by the render threads (the end of the media).
  std::atomic<int> video_finished_serial{-1};
  std::atomic<int> audio_finished_serial{-1};
  std::atomic<int> failed_decoders{0};  // decoders whose open failed, one bit per stream type
  std::atomic<int64_t> next_audio_pts{AV_NOPTS_VALUE};  // reset by the audio decoder's flush
  double frame_last_filter_delay = 0.0;                 // video decoder

  // The queues and clocks between the threads carry their own locks.
  payload_queue video_packets;
  payload_queue video_frames;
  payload_queue audio_packets;
  payload_queue audio_frames;
  payload_queue subtitle_packets;
  payload_queue subtitle_frames;
  av_clock audio_clock_;
  av_clock video_clock_;
  av_clock external_clock_;
  std::atomic<int> av_sync_type{sync_audio_master};

  // Video render thread; the atomics are read by the user's thread (position,
  // seek) and by dump. `frame_timer` is also moved on by a resume.
  std::atomic<double> frame_timer{0.0};
  payload_ptr last_shown;
  std::atomic<double> last_shown_pts{0.0};
  std::atomic<int64_t> current_position{0};
  std::atomic<int> vo_width{0};
  std::atomic<int> vo_height{0};
  std::atomic<int> vo_index{-1};
  std::atomic<uint8_t> rfps[5] = {};  // pictures drawn in the last five wall seconds
  int rfps_second = 0;
  std::atomic<int> late_drops{0};  // pictures dropped in this play (the status line); the
  std::atomic<int> early_drops{0};  // statistics module keeps the process-wide counts

  // Audio render thread. The audio decoder's open hands it the target and the
  // averaging limits with its audio-open marker (audio_setup); the atomics
  // are read by the user's thread (position) and by dump.
  audio_params audio_target;
  audio_params audio_src;
  SwrContext* swr = nullptr;
  uint8_t* audio_buf = nullptr;
  std::atomic<unsigned> audio_buf_size{0};
  std::atomic<int> audio_buf_index{0};
  int audio_write_buf_size = 0;
  uint8_t* audio_buf1 = nullptr;
  unsigned audio_buf1_size = 0;
  std::vector<uint8_t> silence;  // made at construction, then only read
  int audio_hw_buf_size = 0;
  double audio_clock = 0.0;
  int audio_clock_serial = -1;
  double audio_diff_cum = 0.0;
  double audio_diff_avg_coef = 0.0;
  double audio_diff_threshold = 0.0;
  int audio_diff_avg_count = 0;
  payload_ptr audio_frame;
  std::atomic<double> audio_position{0.0};
  std::atomic<int> ao_index{-1};
  // How a serial begins in step (av_sync_policy.h, serial_start): the
  // serial whose first picture the video render holds (and that picture's
  // time after a seek, where the sound begins; NaN at the start of a play,
  // set before the serial), and the one whose sound the output audibly plays.
  std::atomic<double> video_ready_pts{NAN};
  std::atomic<int> video_ready_serial{-1};
  std::atomic<int> video_coming_serial{-1};  // its pictures are being decoded, or the output made
  std::atomic<int> audio_heard_serial{-1};

  // Either render thread: how the play ends (set once a picture was drawn or
  // decoded sound went to the output).
  std::atomic<bool> played_something{false};
  std::atomic<bool> end_noted{false};

  // The timer thread (on_timer); `last_progress` is set by the online sources.
  std::atomic<int> buffering{0};
  std::atomic<int> buffer_pending{0};
  std::atomic<uint32_t> buffer_start{0};
  std::atomic<int64_t> last_progress{-1};
  std::atomic<int> tick_phase{0};

  // Windows: set on the play thread (the bridge, the window procedure), read
  // by the render threads and the timer.
  std::atomic<uint64_t> host_window{0};
  std::atomic<uint64_t> main_window{0};
  std::atomic<uint64_t> video_window{0};
  std::atomic<int> window_closed{0};
  std::atomic<int> ad_mode{0};
  int screen_width = 0;  // the play thread alone
  int screen_height = 0;
  int screen_depth = 0;
  int client_width = 0;
  int client_height = 0;

  // Any thread; the first code set stays (set_error_code_once).
  std::atomic<int> error_code{0};

  // Window-message delivery (the render threads post to the video window);
  // a seam for tests.
  virtual bool post_message(uint64_t window, uint32_t msg, uintptr_t wparam, intptr_t lparam);

 protected:
  // The byte source of one location (the source factory).
  virtual std::shared_ptr<source> make_source(const std::string& url);
  // Platform seams: milliseconds of the tick clock, whether a window still
  // exists, and ending the creator thread's message loop.
  virtual uint32_t tick_now() const;
  virtual bool window_exists(uint64_t window) const;
  virtual void quit_creator_thread();

 private:
  static int table_of(int slot);
  int launch_threads();

  play_settings settings_;  // a copy made at construction, then only read
  std::atomic<int> stream_table_[3][3];
  format_context_ptr slots_[slot_count];
  std::vector<format_context_ptr> mic_;

  // Ends what the sources of a location set up for their play: they are
  // retired and the settings they changed come back.
  void end_location(std::vector<std::shared_ptr<source>> sources);
  // The same for every source of the play (its stop, its end).
  void end_sources();

  download_requests downloads_;  // outlives the backup, which may hold one of its fields
  option_backup play_options_;
  std::vector<std::string> urls_;
  std::vector<std::shared_ptr<source>> sources_;
  std::shared_ptr<source> current_source_;
  int reader_index_ = 0;
  int writer_index_ = 0;

  std::unique_ptr<demuxer> demuxer_;
  std::unique_ptr<audio_decoder> audio_decoder_;
  std::unique_ptr<video_decoder> video_decoder_;
  std::unique_ptr<subtitle_decoder> subtitle_decoder_;
  std::shared_ptr<video_out> video_out_;
  std::mutex video_out_state_lock_;
  std::string video_out_state_;
  std::shared_ptr<audio_out> audio_out_;
  // The target an output was asked for and the one it was opened with (a
  // mix-down may differ); the audio render thread's.
  audio_params audio_out_asked_;
  audio_params audio_out_given_;
  // Makes `out` the play's sound output, at its volume.
  int take_audio_out(std::shared_ptr<audio_out> out);
  std::shared_ptr<platform::open_stopper> output_stopper_;

  std::mutex read_mutex_;
  std::condition_variable continue_read_;
  bool wake_pending_ = false;
  mutable std::mutex pause_lock_;  // guards every change of `paused` and `step`
  std::atomic<int> run_number_{0};  // one more at each pause and resume, after `paused`
  void toggle_pause_locked();
  std::mutex change_mutex_;
  std::condition_variable change_cond_;
  std::atomic<uint64_t> change_seq_{0};
  // The six threads, in the order start() starts them.
  enum play_thread : int {
    thread_demux,
    thread_audio_render,
    thread_video_render,
    thread_video_decoder,
    thread_audio_decoder,
    thread_subtitle_decoder,
    thread_count,
  };
  std::thread threads_[thread_count];

  friend class play_threads;
};

}  // namespace zorvi
