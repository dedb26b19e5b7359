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
#include "commons/mutex.h"
#include "commons/thread_annotations.h"
#include "commons/thread_role.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <memory>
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
  virtual int start() EXCLUDES(lock);
  virtual int stop();
  virtual int on_timer(int ms);
  virtual int open(const std::string& url, int keep) EXCLUDES(lock);
  virtual int set_mute(int flag);
  virtual int toggle_pause() EXCLUDES(pause_lock_);
  virtual int seek(float seconds, int type);
  virtual int set_volume(int value, int absolute);
  virtual int set_aspect(float aspect);
  virtual int switch_resolution(const std::string& stream_type);
  virtual int set_contrast(int v);
  virtual int set_brightness(int v);
  virtual int set_saturation(int v);
  virtual int dump(const std::vector<std::string>& args, std::ostream& out) EXCLUDES(lock, video_out_state_lock_);

  int open(const std::vector<std::string>& urls, int keep) EXCLUDES(lock);
  int stream_seek(int64_t pos, int64_t increment, int by_bytes, int absolute) EXCLUDES(lock);
  void stream_toggle_pause() EXCLUDES(pause_lock_);
  void step_to_next_frame() EXCLUDES(pause_lock_);
  // Paused as the user sees it: paused, or running only to show one picture.
  bool user_paused() const EXCLUDES(pause_lock_);
  // `paused` and `step` as they are now (any thread; they change under
  // pause_lock_, and the atomics need no lock to be read).
  int get_paused() const NO_THREAD_SAFETY_ANALYSIS { return pause.paused.load(); }
  int get_step() const NO_THREAD_SAFETY_ANALYSIS { return pause.step.load(); }
  // After a seek: a paused context shows the new picture and stays paused.
  void step_if_paused() EXCLUDES(pause_lock_);
  // After the picture of a step is shown: paused again, unless the user let
  // the context run on meanwhile. Only a picture of the current position
  // (`serial` of the video packets) ends it: one taken before a seek that
  // came meanwhile leaves the seek's own step running.
  void end_step(int serial) EXCLUDES(pause_lock_);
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
  struct render_pass {
    int run;      // the run number, taken first
    bool paused;  // then `paused`
  };
  render_pass begin_render_pass() const;
  // The run number alone (atomic: read without the lock).
  int run_number() const NO_THREAD_SAFETY_ANALYSIS { return run_number_.load(); }
  bool take_shown_position(double pts, int run) EXCLUDES(pause_lock_);
  bool take_heard_position(double seconds, int serial, int run) EXCLUDES(pause_lock_);  // and the audio clock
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
  // The decoder thread of the stream type tells whether its last open failed.
  void set_decoder_failed(int type, bool failed);
  // The slot's format context (a reference held for the caller).
  format_context_ptr format_context(int slot) const EXCLUDES(lock);
  void set_format_context(int slot, format_context_ptr ic) EXCLUDES(lock);
  void release_format_contexts() EXCLUDES(lock);
  // The selected stream of `type` in the slot's context, with that context.
  AVStream* get_stream(int slot, int type, format_context_ptr* holder) const;
  static int alloc_format_context(AVFormatContext** out);
  int set_segment_context(int n, format_context_ptr ic) EXCLUDES(lock);
  int use_segment_context(int n) EXCLUDES(lock);
  format_context_ptr get_segment_context(int n) const EXCLUDES(lock);
  void release_segment_contexts(int n) EXCLUDES(lock);
  int set_segment_count(int n) EXCLUDES(lock);
  int substitute_av_fmt_ctx(int slot, int n) EXCLUDES(lock);

  // ---- sources ------------------------------------------------------------
  bool has_next_source() const EXCLUDES(lock);
  void request_abort(int abort_source);
  int get_reader_index() const EXCLUDES(lock);
  void set_reader_index(int i) EXCLUDES(lock);
  int get_writer_index() const EXCLUDES(lock);
  void set_writer_index(int i) EXCLUDES(lock);
  int get_reader_source(std::shared_ptr<source>& out) const EXCLUDES(lock);
  int get_writer_source(std::shared_ptr<source>& out) const EXCLUDES(lock);
  std::shared_ptr<source> current_source() const EXCLUDES(lock);
  void set_current_source(std::shared_ptr<source> s) EXCLUDES(lock);
  std::string url() const EXCLUDES(lock);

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
  bool byte_seek_pending() const override EXCLUDES(lock);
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
  int error() const { return for_host.error_code.load(); }

  // ---- picture controls -------------------------------------------------------
  // The render thread owns the video output: the controls are handed over
  // here and applied by it before it draws (and once to a new output).
  // True when something changed.
  bool apply_picture_controls(video_out& out);
  // "dump vo" may come from any thread: the video render thread, which owns
  // the output, publishes the output's dump whenever it changes.
  void publish_video_out_state(const std::string& text) EXCLUDES(video_out_state_lock_);

  // ---- audio set-up (audio decoder and audio render thread) ----------------
  int audio_open_pre(const AVChannelLayout* layout, int channels, int sample_rate, audio_params* out);
  int audio_open() REQUIRES(audio_render.role);
  // Stopped by stop(): a sound output being opened gives up at once instead
  // of keeping the stop waiting for its device (a sound server that does not
  // answer). A new one for each start.
  const std::shared_ptr<platform::open_stopper>& output_stopper() const { return output_stopper_; }
  // What the sound output was opened with.
  sound_tail::format output_format() const REQUIRES(audio_render.role) {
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
  void wake_demuxer() EXCLUDES(read_mutex_);
  // The demux thread's wait between passes: until woken or `ms` passed.
  void wait_demuxer(int ms) EXCLUDES(read_mutex_);
  // A change the render threads wait for besides their queues: pause, step,
  // mute, the window flags, picture controls, stop.
  void notify_change() EXCLUDES(change_mutex_);
  // Counted under change_mutex_; read without it (atomic).
  uint64_t change_count() const NO_THREAD_SAFETY_ANALYSIS { return change_seq_.load(); }
  // Returns at once when a change came after `seen`, else waits up to `timeout`.
  void wait_change(uint64_t seen, std::chrono::microseconds timeout) EXCLUDES(change_mutex_);
  // Sets window flags (window_repaint, window_resize) for the video render thread.
  void request_window_update(int flags);

  // ---- state, grouped by the thread that owns it ------------------------------
  // Seven threads meet here: the user's (the bridge's play thread, the window
  // procedure, the console reader), the demux thread, three decoder threads,
  // two render threads, and the engine's timer thread. Each group says who
  // writes it, who reads it, under which lock, and when it is reset. A field
  // another thread reads is atomic or guarded by a lock (GUARDED_BY, checked by
  // clang's thread-safety analysis); a field that one of the play's own
  // threads alone touches is guarded by that thread's role
  // (commons/thread_role.h), which the sanitizer builds check at run time.

  // Identity and life cycle: `id` and `creator_thread` are set by the creator
  // thread before start(); `state` changes in start() (under `lock`) and
  // stop(), and any thread reads it.
  uint64_t id = 0;
  // open, start, the pending seek, the format-context slots and segment
  // contexts, the location and source lists and their indices.
  mutable qel::utils::Recursive_Mutex lock;
  std::atomic<play_state> state{play_stopped};
  std::thread::id creator_thread;

  // Requests of the user's threads, read by the play threads; each one wakes
  // the thread it concerns (wake_demuxer, notify_change). Set up from the
  // settings at construction; open() (a new location) sets start_position
  // from them again and asks for the reopen.
  struct user_requests {
    std::atomic<int> abort_request{0};       // also the demux thread (its end), reset by the demuxer's open
    std::atomic<int> stop_request{0};        // reset by start()
    std::atomic<int> reopen_request{0};      // taken by the demux thread
    std::atomic<int> source_interrupted{0};  // the resolution switch restarts the source; taken by the demux thread
    std::atomic<int> mute{0};
    std::atomic<int> volume{0};                // what a new audio output starts with
    std::atomic<double> start_position{-1.0};  // `ss`: where an open starts (-1: the start); also a source's start_at
    std::atomic<int> demux_hold{0};
    std::atomic<int> force_refresh{0};  // cleared by the video render thread
    // window_flag bits, set by request_window_update, taken by the video render thread.
    std::atomic<int> window_flags{0};
    // Picture controls, applied by the video render thread (apply_picture_controls).
    std::atomic<int> picture_contrast{0};
    std::atomic<int> picture_brightness{0};
    std::atomic<int> picture_saturation{0};
    std::atomic<float> picture_aspect{0.0f};  // 0: not set
    std::atomic<int> picture_changes{0};      // picture_change bits, taken by the video render thread
    // The seek guard, on the user's thread.
    std::atomic<uint32_t> last_seek_tick{0};
    std::atomic<int> seek_accepted{0};
  } user;

  // Pause and step: changed by the user's thread (pause, step), the demux
  // thread (a seek while paused shows one picture) and the video render
  // thread (the end of that step), each time under pause_lock_ and, for
  // `paused`, with the run number (set_paused_locked). Any thread reads them
  // without the lock (get_paused, get_step).
  struct pause_state {
    std::atomic<int> paused{0};
    std::atomic<int> step{0};
  } pause GUARDED_BY(pause_lock_);

  // The pending seek, under `lock`: stream_seek (the user's thread) writes the
  // request and sets seek_req; the demux thread takes it into its working copy
  // of the seek it carries out, which dump reads. Each seek replaces both.
  struct pending_seek_state {
    std::atomic<int> seek_req{0};
    int64_t seek_target = 0;
    int64_t seek_increment = 0;
    int seek_by_bytes_flag = 0;
    int seek_absolute = seek_relative;  // the seek_kind
    // The demux thread's working copy.
    int64_t seek_pos = 0;
    int64_t seek_rel = 0;
    int seek_flags = 0;
    int seek_abs = seek_relative;
  } pending_seek GUARDED_BY(lock);

  // The demux thread: what its opens, reads and seeks found. The render
  // threads, the timer and dump read the atomics; an open sets what it finds
  // for its location.
  struct demux_thread_state {
    qel::utils::Thread_Role role{"demux thread"};
    std::atomic<int64_t> last_seek_pos{0};
    std::atomic<int> last_paused GUARDED_BY(role){0};
    std::atomic<int> read_pause_return{0};      // read by a resume
    std::atomic<int> queue_attachments_req{0};  // also set by the video decoder's open
    std::atomic<int> eof{eof_reading};
    std::atomic<int> demux_state{demux_not_opened};
    std::atomic<int> realtime{0};                 // always 0
    int seek_by_bytes GUARDED_BY(role) = -1;      // -1: the demuxer's open decides
    std::atomic<int> show_mode{0};                // -1: the demuxer's open decides
    std::atomic<double> max_frame_duration{0.0};  // set by the demuxer's open
    std::atomic<uint32_t> open_start{0};          // tick of the open in progress, for the timer (which clears it)
    // An online video's marks, taken at each open: read by the seek and by
    // the end check of the render threads.
    std::atomic<int> content_tail_ms{-1};     // -1: none
    std::atomic<double> total_duration{0.0};  // seconds; 0: unknown
  } demux;

  // The video decoder thread; the render threads read what it says of the
  // serials (the end of the media, the start of a serial), the statistics line
  // the drops and dump the frame rate.
  struct video_decoder_state {
    qel::utils::Thread_Role role{"video decoder thread"};
    std::atomic<int> video_finished_serial{-1};
    std::atomic<int> video_coming_serial{-1};  // its pictures are being decoded (or the render's output made)
    std::atomic<int> early_drops{0};           // pictures dropped in this play (the status line)
    double frame_last_filter_delay GUARDED_BY(role) = 0.0;
    std::atomic<int> r_frame_rate_num{0};
    std::atomic<int> r_frame_rate_den{0};
  } video_decode;

  // The audio decoder thread; read by the render threads (the end of the
  // media, the start of a serial).
  struct audio_decoder_state {
    std::atomic<int> audio_finished_serial{-1};
  } audio_decode;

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

  // When the picture shown last was due (clock_now seconds; 0: not started).
  // The video render thread starts it with each serial's first picture and
  // moves it on by each picture's delay; a resume moves a started timer on by
  // the time the pause stood still. Each change is one atomic step: neither
  // thread's change overwrites the other's.
  class frame_timer_value {
   public:
    double get() const { return value_.load(); }
    bool started() const { return value_.load() > 0; }
    void restart(double now) { value_.store(now); }
    // By the picture's delay; to `now` when a picture due after a delay was
    // shown more than `max_late` after the timer.
    void advance(double delay, double now, double max_late);
    // A resume: a started timer moves on by `paused_for`.
    void move_on(double paused_for);

   private:
    std::atomic<double> value_{0.0};
  };

  // The video render thread: what it shows and its output. The user's thread
  // (position, seek) and dump read the atomics; the demux thread's seek
  // restarts the position (restart_position); start() does not reset them.
  struct video_render_state {
    qel::utils::Thread_Role role{"video render thread"};
    frame_timer_value frame_timer;  // also moved on by a resume
    payload_ptr last_shown GUARDED_BY(role);
    std::atomic<double> last_shown_pts{0.0};  // under pause_lock_ with the run number (take_shown_position)
    std::atomic<int64_t> current_position{0};
    std::atomic<int> vo_width{0};
    std::atomic<int> vo_height{0};
    std::atomic<int> vo_index{-1};
    std::atomic<uint8_t> rfps[5] = {};  // pictures drawn in the last five wall seconds
    int rfps_second GUARDED_BY(role) = 0;
    std::atomic<int> late_drops{0};  // pictures dropped in this play (the status line); the
                                     // statistics module keeps the process-wide counts
    // How a serial begins in step (av_sync_policy.h, serial_start), read by
    // the audio render thread: the serial whose first picture the video
    // render holds, and that picture's time after a seek, where the sound
    // begins (NaN at the start of a play, set before the serial).
    std::atomic<double> video_ready_pts{NAN};
    std::atomic<int> video_ready_serial{-1};
  } video_render;

  // The audio render thread: the sound it converts and writes. The audio
  // decoder's open hands it the target and the averaging limits with its
  // audio-open marker (audio_setup); the user's thread (position) and dump read
  // the atomics.
  struct audio_render_state {
    qel::utils::Thread_Role role{"audio render thread"};
    audio_params audio_target GUARDED_BY(role);
    audio_params audio_src GUARDED_BY(role);
    SwrContext* swr GUARDED_BY(role) = nullptr;
    uint8_t* audio_buf GUARDED_BY(role) = nullptr;
    std::atomic<unsigned> audio_buf_size{0};
    std::atomic<int> audio_buf_index{0};
    int audio_write_buf_size GUARDED_BY(role) = 0;
    uint8_t* audio_buf1 GUARDED_BY(role) = nullptr;
    unsigned audio_buf1_size GUARDED_BY(role) = 0;
    std::vector<uint8_t> silence GUARDED_BY(role);  // made at construction, then only read
    int audio_hw_buf_size GUARDED_BY(role) = 0;
    double audio_clock GUARDED_BY(role) = 0.0;
    int audio_clock_serial GUARDED_BY(role) = -1;
    double audio_diff_cum GUARDED_BY(role) = 0.0;
    double audio_diff_avg_coef GUARDED_BY(role) = 0.0;
    double audio_diff_threshold GUARDED_BY(role) = 0.0;
    int audio_diff_avg_count GUARDED_BY(role) = 0;
    payload_ptr audio_frame GUARDED_BY(role);
    std::atomic<int64_t> next_audio_pts{AV_NOPTS_VALUE};  // reset by the audio decoder's open and flush
    // Under pause_lock_ with the run number (take_heard_position).
    std::atomic<double> audio_position{0.0};
    std::atomic<int> ao_index{-1};
    // The serial whose sound the output audibly plays (serial_start), read by
    // the video render thread.
    std::atomic<int> audio_heard_serial{-1};
  } audio_render;

  // The engine's timer thread (on_timer): buffering and its time-out. Also set
  // by the demux thread's segment switch; a new location (open) resets them;
  // `last_progress` is set by the online sources (mark_progress).
  struct timer_state {
    std::atomic<int> buffering{0};
    std::atomic<int> buffer_pending{0};
    std::atomic<uint32_t> buffer_start{0};
    std::atomic<int64_t> last_progress{-1};
    std::atomic<int> tick_phase{0};
  } timer;

  // The host's side: its windows, set on its thread (the bridge before start,
  // the video window's creation and procedure); read by the render threads,
  // the timer and the console. `ad_mode` is also set by open().
  struct host_state {
    std::atomic<uint64_t> host_window{0};
    std::atomic<uint64_t> main_window{0};
    std::atomic<uint64_t> video_window{0};
    std::atomic<int> window_closed{0};
    std::atomic<int> ad_mode{0};
    // The video window's thread alone.
    int screen_width = 0;
    int screen_height = 0;
    int screen_depth = 0;
    int client_width = 0;
    int client_height = 0;
  } host;

  // What the host reads of how the play ended, set by the play threads (the
  // error code by any thread, the first one only; the end by the first that
  // notes it; `played_something` by the render threads).
  struct outcome_for_host {
    std::atomic<int> error_code{0};             // the first code set stays (set_error_code_once)
    std::atomic<bool> end_noted{false};         // end_of_media acted
    std::atomic<bool> played_something{false};  // a picture was drawn or decoded sound went to the output
  } for_host;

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
  int launch_threads() EXCLUDES(lock);

  play_settings settings_;  // a copy made at construction, then only read
  // Stream selection, any thread: the three tables (the demuxer's, the
  // decoders', the renders') and the decoders whose open failed, one bit per
  // stream type, each set by its decoder thread.
  std::atomic<int> stream_table_[3][3];
  std::atomic<int> failed_decoders_{0};
  format_context_ptr slots_[slot_count] GUARDED_BY(lock);
  std::vector<format_context_ptr> mic_ GUARDED_BY(lock);

  // Ends what the sources of a location set up for their play: they are
  // retired and the settings they changed come back.
  void end_location(std::vector<std::shared_ptr<source>> sources);
  // The same for every source of the play (its stop, its end).
  void end_sources() EXCLUDES(lock);

  download_requests downloads_;  // outlives the backup, which may hold one of its fields
  option_backup play_options_;
  std::vector<std::string> urls_ GUARDED_BY(lock);
  std::vector<std::shared_ptr<source>> sources_ GUARDED_BY(lock);
  std::shared_ptr<source> current_source_ GUARDED_BY(lock);
  int reader_index_ GUARDED_BY(lock) = 0;
  int writer_index_ GUARDED_BY(lock) = 0;

  std::unique_ptr<demuxer> demuxer_;
  std::unique_ptr<audio_decoder> audio_decoder_;
  std::unique_ptr<video_decoder> video_decoder_;
  std::unique_ptr<subtitle_decoder> subtitle_decoder_;
  // The outputs: the render threads own them and store them atomically
  // (std::atomic_store), for the readers on other threads (volume, dump).
  std::shared_ptr<video_out> video_out_;
  qel::utils::Mutex video_out_state_lock_;
  std::string video_out_state_ GUARDED_BY(video_out_state_lock_);
  std::shared_ptr<audio_out> audio_out_;
  // The target an output was asked for and the one it was opened with (a
  // mix-down may differ).
  audio_params audio_out_asked_ GUARDED_BY(audio_render.role);
  audio_params audio_out_given_ GUARDED_BY(audio_render.role);
  // Makes `out` the play's sound output, at its volume.
  int take_audio_out(std::shared_ptr<audio_out> out) REQUIRES(audio_render.role);
  std::shared_ptr<platform::open_stopper> output_stopper_;

  // The demux thread's wake-up.
  qel::utils::Mutex read_mutex_;
  std::condition_variable continue_read_;
  bool wake_pending_ GUARDED_BY(read_mutex_) = false;
  // Every change of `paused` and `step`, the run number with them, and the
  // positions the renderers take against it.
  mutable qel::utils::Mutex pause_lock_;
  // One more at each pause and resume, with `paused` (set_paused_locked);
  // read without the lock through run_number().
  std::atomic<int> run_number_ GUARDED_BY(pause_lock_){0};
  // The only change of `paused`, and the run number with it.
  void set_paused_locked(bool paused) REQUIRES(pause_lock_);
  void toggle_pause_locked() REQUIRES(pause_lock_);
  // The render threads' wake-up: the count of changes.
  qel::utils::Mutex change_mutex_;
  std::condition_variable change_cond_;
  std::atomic<uint64_t> change_seq_ GUARDED_BY(change_mutex_){0};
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
