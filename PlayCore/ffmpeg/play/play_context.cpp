/*
 * Holds the state that the demuxer, decoders and renderers of one playback share, and the calls by
 * which they reach each other. Packets travel through the queues, each thread finds its format
 * context and stream index under its own slot, and the clocks are compared through one master.
 * Format contexts are shared pointers, so a thread can go on using one after its slot has been
 * changed. Two wake-up channels carry control: one for the demuxer, with a remembered flag, and
 * one for general changes, with a sequence number.
 */
#include "PlayCore/ffmpeg/play/play_context.h"
#include "PlayCore/ffmpeg/core/engine_errors.h"

#include "PlayCore/ffmpeg/decode/decoder.h"
#include "PlayCore/ffmpeg/demux/demuxer.h"
#include "PlayCore/ffmpeg/core/engine_log.h"


#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace zorvi {

format_context_ptr share_format_context(AVFormatContext* ic) {
  return format_context_ptr(ic, [](AVFormatContext* c) {
    // Read before closing, because avformat_close_input frees the context. With custom I/O it
    // leaves `pb` alone, so the deleter frees that here.
    AVIOContext* pb = (c->flags & AVFMT_FLAG_CUSTOM_IO) ? c->pb : nullptr;
    avformat_close_input(&c);
    if (pb) {
      av_freep(&pb->buffer);  // the buffer FFmpeg holds now
      avio_context_free(&pb);
    }
  });
}

play_context::play_context() : play_context(settings_from_config()) {}

play_context::play_context(const play_settings& settings) : settings_(settings) {
  // -1 marks a stream as absent; 0 would name the first stream of the media.
  for (auto& table : stream_table_)
    for (auto& index : table) index = -1;
  user.mute = settings_.mute;
  user.volume = settings_.volume;
  demux.seek_by_bytes = settings_.seek_by_bytes;
  demux.show_mode = settings_.show_mode;
  user.start_position = settings_.ss;
  user.picture_contrast = std::clamp(settings_.contrast, -100, 100);
  user.picture_brightness = std::clamp(settings_.brightness, -100, 100);
  user.picture_saturation = std::clamp(settings_.saturation, -100, 100);
  creator_thread = std::this_thread::get_id();
  // A decoder that takes its queue down to the demux thread's mark wakes it.
  for (payload_queue* q : {&video_packets, &audio_packets, &subtitle_packets})
    q->set_low_water(settings_.min_frames, [this] { wake_demuxer(); });
  // The audio and video clocks watch their packet queue's serial, so a flush can make an old
  // reading recognisable. The external clock follows no queue and gets null.
  audio_clock_.init(audio_packets.serial_ptr());
  video_clock_.init(video_packets.serial_ptr());
  external_clock_.init(nullptr);
  audio_render.silence.assign(settings_.audio_buffer_samples > 0 ? settings_.audio_buffer_samples : 0, 0);
  mic_.reserve(1);
  mic_.resize(1);

  // Created after the queues, clocks and tables are set up, since the components receive this
  // context and work on that state. A creator may return null, hence the tests.
  demuxer_ = create_demuxer(1);
  audio_decoder_ = create_audio_decoder(0);
  video_decoder_ = create_video_decoder(0);
  subtitle_decoder_ = create_subtitle_decoder(0);
  if (demuxer_) demuxer_->set_play_context(this);
  if (audio_decoder_) audio_decoder_->set_play_context(this);
  if (video_decoder_) video_decoder_->set_play_context(this);
  if (subtitle_decoder_) subtitle_decoder_->set_play_context(this);
}

play_context::~play_context() {
  // Stopping comes first, as everything below frees objects that the playback uses.
  stop();
  end_sources();  // also when it never ran
  // Components go first: their destructors still reach back to this context.
  demuxer_.reset();
  audio_decoder_.reset();
  video_decoder_.reset();
  subtitle_decoder_.reset();
  video_out_.reset();
  audio_out_.reset();
  swr_free(&audio_render.swr);
  av_freep(&audio_render.audio_buf1);
  audio_render.audio_buf1_size = 0;
  audio_render.audio_frame.reset();
  video_render.last_shown.reset();
  for (payload_queue* q : {&video_packets, &video_frames, &audio_packets, &audio_frames, &subtitle_packets,
                           &subtitle_frames})
    q->flush();
  release_format_contexts();
  release_segment_contexts(-1);
}

void play_context::frame_timer_value::advance(double delay, double now, double max_late) {
  double timer = value_.load();
  double next;
  do {
    next = timer + delay;
    if (delay > 0 && now - next > max_late) next = now;
  } while (!value_.compare_exchange_weak(timer, next));
}

void play_context::frame_timer_value::move_on(double paused_for) {
  double timer = value_.load();
  while (timer > 0 && !value_.compare_exchange_weak(timer, timer + paused_for)) {
  }
}

// ---- stream tables and format-context slots --------------------------------

namespace {
constexpr int no_table = -1;  // a slot without a stream table
}  // namespace

// Demuxer, decoders and renderers have separate tables, so each stage can hold its own stream
// index while a change passes down the pipeline. The range test relies on the decoder slots being
// numbered consecutively.
int play_context::table_of(int slot) {
  if (slot == slot_demuxer) return 0;
  if (slot >= slot_video_decoder && slot <= slot_subtitle_decoder) return 1;
  if (slot == slot_video_render || slot == slot_audio_render) return 2;
  return no_table;
}

void play_context::set_stream_index(int slot, int type, int index) {
  const int t = table_of(slot);
  if (t < 0 || type < 0 || type > 2) return;
  stream_table_[t][type] = index;
}

int play_context::get_stream_index(int slot, int type) const {
  const int t = table_of(slot);
  if (t < 0 || type < 0 || type > 2) return no_stream;
  return stream_table_[t][type];
}

// Each stream type has one bit in `failed_decoders_`: type 1 uses the value 2. A stream counts as
// working when the demuxer has selected it and its bit is clear.
bool play_context::has_working_stream(int type) const {
  return get_stream_index(slot_demuxer, type) >= 0 && !(failed_decoders_ & (1 << type));
}

void play_context::set_decoder_failed(int type, bool failed) {
  if (failed)
    failed_decoders_ |= 1 << type;
  else
    failed_decoders_ &= ~(1 << type);
}

format_context_ptr play_context::format_context(int slot) const {
  if (slot < 0 || slot >= slot_count) return nullptr;
  qel::utils::Scoped_Lock guard(lock);
  // The copy adds a reference under the lock, so the context outlives a later change of the slot
  // for as long as the caller holds it.
  return slots_[slot];
}

void play_context::set_format_context(int slot, format_context_ptr ic) {
  if (slot < 0 || slot >= slot_count) return;
  qel::utils::Scoped_Lock guard(lock);
  slots_[slot] = std::move(ic);
}

void play_context::release_format_contexts() {
  // The slots are emptied by swapping under the lock; closing a context, which can take long,
  // happens when `gone` ends after the unlock.
  format_context_ptr gone[slot_count];
  {
    qel::utils::Scoped_Lock guard(lock);
    for (int i = 0; i < slot_count; ++i) gone[i].swap(slots_[i]);
  }
}

AVStream* play_context::get_stream(int slot, int type, format_context_ptr* holder) const {
  format_context_ptr ic = format_context(slot);
  const int index = get_stream_index(slot, type);
  // The index and the context are read separately, so the index is checked against this context's
  // own stream count.
  if (!ic || index < 0 || index >= static_cast<int>(ic->nb_streams)) return nullptr;
  AVStream* st = ic->streams[index];
  // The stream belongs to the context. A caller that passes `holder` keeps the context, and so the
  // stream, alive; without it the pointer lasts only while someone else holds the context.
  if (holder) *holder = std::move(ic);
  return st;
}

int play_context::alloc_format_context(AVFormatContext** out) {
  if (!out) return err_bad_argument;
  *out = avformat_alloc_context();
  return *out ? 0 : err_no_memory;
}

int play_context::set_segment_context(int n, format_context_ptr ic) {
  if (!ic) return err_bad_argument;
  qel::utils::Scoped_Lock guard(lock);
  if (n < 0 || n >= static_cast<int>(mic_.size())) return err_out_of_range;
  mic_[n] = std::move(ic);
  return 0;
}

int play_context::use_segment_context(int n) {
  qel::utils::Scoped_Lock guard(lock);
  if (n < 0 || n >= static_cast<int>(mic_.size())) return err_out_of_range;
  if (!mic_[n]) return err_bad_argument;
  // Both places now share one context, so releasing the segment entry does not close it under the
  // demuxer.
  slots_[slot_demuxer] = mic_[n];
  return 0;
}

format_context_ptr play_context::get_segment_context(int n) const {
  qel::utils::Scoped_Lock guard(lock);
  if (n < 0 || n >= static_cast<int>(mic_.size())) return nullptr;
  return mic_[n];
}

void play_context::release_segment_contexts(int n) {
  // Declared before the guard so that it is destroyed after it: contexts whose last reference is
  // here are closed with the lock released.
  std::vector<format_context_ptr> gone;
  qel::utils::Scoped_Lock guard(lock);
  // Just a valid index above 0 releases a single entry; 0, a negative or a too large number
  // releases all. The entries become null and their count stays.
  if (n > 0 && n < static_cast<int>(mic_.size())) {
    gone.push_back(std::move(mic_[n]));
    mic_[n].reset();
  } else {
    for (auto& ic : mic_) gone.push_back(std::move(ic));
    for (auto& ic : mic_) ic.reset();
  }
}

int play_context::set_segment_count(int n) {
  if (n < 1) return err_bad_argument;
  qel::utils::Scoped_Lock guard(lock);
  mic_.resize(n);
  return 0;
}

// ---- clocks and streams ----------------------------------------------------

int play_context::get_master_sync_type() const {
  // Read once, so that one call judges one value. A video master without a rendered video stream
  // gives way to audio, and an audio master without a rendered audio stream to the external clock.
  const int type = av_sync_type;
  if (type == sync_video_master)
    return get_stream_index(slot_video_render, stream_video) >= 0 ? sync_video_master : sync_audio_master;
  if (type == sync_audio_master)
    return get_stream_index(slot_audio_render, stream_audio) >= 0 ? sync_audio_master : sync_external_clock;
  return sync_external_clock;
}

double play_context::get_master_clock() const {
  switch (get_master_sync_type()) {
    case sync_video_master:
      return video_clock_.get();
    case sync_audio_master:
      return audio_clock_.get();
    default:
      return external_clock_.get();
  }
}

double play_context::get_position() const {
  // The further of picture and sound counts, then the media's start time is taken off: with a
  // start_time of 1400000 microseconds, a picture at 11.4 s gives position 10.0.
  double pos = std::max(video_render.last_shown_pts.load(), audio_render.audio_position.load());
  format_context_ptr ic = format_context(slot_demuxer);
  if (ic && ic->start_time != AV_NOPTS_VALUE) pos -= ic->start_time / double(AV_TIME_BASE);
  return pos;
}

void play_context::restart_position(double seconds) {
  format_context_ptr ic = format_context(slot_demuxer);
  if (ic && ic->start_time != AV_NOPTS_VALUE) seconds += ic->start_time / double(AV_TIME_BASE);
  // get_position takes the larger of two times, so the old picture time must go; otherwise, after
  // a jump back from 60 s to 10 s, it would still report 60.
  video_render.last_shown_pts = 0.0;
  audio_render.audio_position = seconds;
}

static payload_queue* packet_queue_for(play_context& ctx, AVMediaType type) {
  switch (type) {
    case AVMEDIA_TYPE_AUDIO:
      return &ctx.audio_packets;
    case AVMEDIA_TYPE_VIDEO:
      return &ctx.video_packets;
    case AVMEDIA_TYPE_SUBTITLE:
      return &ctx.subtitle_packets;
    default:
      return nullptr;
  }
}

int play_context::open_stream(int index) {
  format_context_ptr ic = format_context(slot_demuxer);
  if (!ic || index < 0 || index >= static_cast<int>(ic->nb_streams)) return err_refused;
  AVStream* st = ic->streams[index];
  payload_queue* q = packet_queue_for(*this, st->codecpar->codec_type);
  if (!q) return err_refused;
  // The marker travels in the packet queue, so the decoder meets it in order with the packets
  // around it.
  int ret = q->push_stream_marker(kind_open_stream, index);
  if (ret < 0) return ret;
  // Reading of the stream's packets is enabled once the marker is queued; when that fails, the
  // discard setting stays untouched.
  st->discard = AVDISCARD_DEFAULT;
  return 0;
}

int play_context::close_stream(int index) {
  format_context_ptr ic = format_context(slot_demuxer);
  if (!ic || index < 0 || index >= static_cast<int>(ic->nb_streams)) return err_refused;
  payload_queue* q = packet_queue_for(*this, ic->streams[index]->codecpar->codec_type);
  if (!q) return err_refused;
  return q->push_stream_marker(kind_close_stream, index);
}

// ---- notifications -----------------------------------------------------------

bool play_context::post_status_text(const char* text) {
  const size_t n = std::strlen(text);
  // The extra byte, zeroed by calloc, ends the copied string.
  char* copy = static_cast<char*>(std::calloc(n + 1, 1));
  if (!copy) return false;
  std::memcpy(copy, text, n);
  // A posted message carries the copy to its receiver, who must release it with free; ownership
  // stays here only when posting fails.
  if (post_message(host.main_window, WM_PLAY_MEDIA_INFO, reinterpret_cast<uintptr_t>(copy), 0)) return true;
  std::free(copy);  // nobody will
  return false;
}

void play_context::set_error_code_once(int code) {
  int expected = 0;
  // The exchange succeeds only while the code is still 0, so the first error is kept and later
  // ones are ignored.
  for_host.error_code.compare_exchange_strong(expected, code);
}

void play_context::notify_exit(const char* reason, int code) {
  const int err = for_host.error_code;
  ENGINE_LOG(log_info, "play_context::notify_exit %s (%d: %s)", reason ? reason : "", err,
             engine_error_text(err).c_str());
  // An advertisement that ends without an error posts no close message; its end still appears in
  // the log.
  if (!(host.ad_mode && err == 0)) post_message(host.video_window, WM_PLAY_VIDEO_CLOSE, 0, code);
  // The error is logged as two 16-bit halves: 0x00020005 gives lo 5 and hi 2.
  ENGINE_LOG(log_status, "ID_IQ: lo %hd hi %hd\n", static_cast<short>(err & 0xFFFF),
           static_cast<short>((static_cast<unsigned>(err) >> 16) & 0xFFFF));
  if (err == 0) ENGINE_LOG(log_status, "ID_EXIT=EOF\n");
}

void play_context::end_of_media(const char* reason) {
  // The exchange returns the old value, so of several threads that reach the end just one goes on
  // to notify.
  if (for_host.end_noted.exchange(true)) return;
  // Must precede notify_exit, which reads the error code to choose its messages.
  if (!for_host.played_something) set_error_code_once(play_error_nothing_played);
  notify_exit(reason, 0);
}

bool play_context::nothing_left_to_decode() const {
  // One copy of the bits serves both types. Subtitles do not count, and with neither video nor
  // audio selected the answer is true.
  const int failed = failed_decoders_;
  for (int type : {stream_video, stream_audio}) {
    if (get_stream_index(slot_demuxer, type) >= 0 && !(failed & (1 << type))) return false;
  }
  return true;
}

void play_context::post_close(int code) {
  const uint64_t w = host.video_window;
  if (w) post_message(w, WM_PLAY_VIDEO_CLOSE, 0, code);
}

// ---- audio -----------------------------------------------------------------------

int play_context::audio_open_pre(const AVChannelLayout* layout, int channels, int sample_rate, audio_params* out) {
  if (!out) return err_bad_argument;
  AVChannelLayout wanted{};
  // The given layout is used only if it names its channel order and agrees with `channels`;
  // otherwise a default for the channel count is built.
  if (layout && layout->nb_channels > 0 && layout->nb_channels == channels &&
      layout->order != AV_CHANNEL_ORDER_UNSPEC) {
    av_channel_layout_copy(&wanted, layout);
  } else {
    AVChannelLayout def{};
    av_channel_layout_default(&def, channels);
    uint64_t mask = def.order == AV_CHANNEL_ORDER_NATIVE ? def.u.mask : 0;
    mask &= ~AV_CH_LAYOUT_STEREO_DOWNMIX;
    if (mask)
      av_channel_layout_from_mask(&wanted, mask);
    else
      av_channel_layout_copy(&wanted, &def);
    av_channel_layout_uninit(&def);
  }
  out->fmt = AV_SAMPLE_FMT_S16;
  out->freq = sample_rate;
  // The old layout may own memory, so it is released before the new one is assigned over it.
  av_channel_layout_uninit(&out->ch_layout);
  out->ch_layout = wanted;  // takes over
  out->channels = wanted.nb_channels;
  // Bytes of one sample across all channels: stereo S16 gives 4, and at 48000 Hz 192000 bytes per
  // second.
  out->frame_size = av_samples_get_buffer_size(nullptr, out->channels, 1, out->fmt, 1);
  out->bytes_per_sec = av_samples_get_buffer_size(nullptr, out->channels, out->freq, out->fmt, 1);
  if (out->frame_size <= 0 || out->bytes_per_sec <= 0) {
    ENGINE_LOG(log_error, "play_context::audio_open_pre av_samples_get_buffer_size failed\n");
    return err_failed;
  }
  // The buffer size in bytes, 2 per S16 sample: 1024 samples in stereo make 4096.
  return settings_.audio_buffer_samples * out->channels * 2;
}

void play_context::wake_demuxer() {
  qel::utils::Scoped_Lock guard(read_mutex_);
  // The flag remembers a wake that comes while the demuxer is not waiting, so its next wait
  // returns at once.
  wake_pending_ = true;
  continue_read_.notify_all();
}

void play_context::wait_demuxer(int ms) {
  qel::utils::Unique_Lock guard(read_mutex_);
  // The predicate runs with the mutex held again.
  continue_read_.wait_for(guard.native(), std::chrono::milliseconds(ms),
                          [this]() REQUIRES(read_mutex_) { return wake_pending_; });
  // Several wakes before this point count as one.
  wake_pending_ = false;
}

void play_context::set_demux_hold(int v) {
  // Comes after the new value is stored, so the woken demuxer sees it.
  user.demux_hold = v;
  wake_demuxer();
}

void play_context::notify_change() {
  {
    qel::utils::Scoped_Lock guard(change_mutex_);
    // Raised under the mutex so that a waiter between its test and its sleep cannot miss the
    // change.
    ++change_seq_;
  }
  change_cond_.notify_all();
}

// Take `seen` before examining the shared state: if it was 7 and a change has made the number 8
// since, the wait ends at once. A time-out returns in the same way, so the caller must look at the
// state again.
void play_context::wait_change(uint64_t seen, std::chrono::microseconds timeout) {
  qel::utils::Unique_Lock guard(change_mutex_);
  change_cond_.wait_for(guard.native(), timeout, [&]() REQUIRES(change_mutex_) { return change_seq_.load() != seen; });
}

void play_context::request_window_update(int flags) {
  // Flags are added to those still pending, so requests made before the window is updated combine.
  user.window_flags |= flags;
  notify_change();
}

}  // namespace zorvi
