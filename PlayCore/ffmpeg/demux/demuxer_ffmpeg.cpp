// The FFmpeg demuxer: opens the play context's media through its byte source
// (a custom I/O context), picks the streams, posts the duration line and
// reads packets; segmented media is read as one continuous time line.
#include "PlayCore/ffmpeg/demux/demuxer.h"

#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/play/play_context.h"
#include "PlayCore/ffmpeg/core/engine_log.h"
#include "PlayCore/ffmpeg/source/source.h"


#include <cinttypes>
#include <cstdio>
#include <thread>

extern "C" {
#include <libavutil/mem.h>
}

namespace zorvi {

// "  Duration: HH:MM:SS.hh, start: %f, bitrate: %d kb/s" of a container
// duration in microseconds (none: zeros).
std::string duration_line(int64_t duration, double start, int64_t bit_rate) {
  int hours = 0, mins = 0, secs = 0, hundredths = 0;
  if (duration != AV_NOPTS_VALUE && duration > 0) {
    // Whole seconds are split by division and the rest is cut, not rounded, to hundredths:
    // 3723450000 gives 3723 seconds and 45 hundredths, printed as 01:02:03.45.
    int64_t s = duration / AV_TIME_BASE;
    hundredths = static_cast<int>(duration % AV_TIME_BASE / 10000);
    hours = static_cast<int>(s / 3600);
    mins = static_cast<int>(s % 3600 / 60);
    secs = static_cast<int>(s % 60);
  }
  char text[1024] = {};
  std::snprintf(text, sizeof text, "  Duration: %02d:%02d:%02d.%02d, start: %f, bitrate: %d kb/s", hours, mins, secs,
                hundredths, start, static_cast<int>(bit_rate / 1000));
  return text;
}

namespace {

constexpr int io_buffer_size = 131072;
constexpr int status_cannot_open = 4;
constexpr int status_failed = 6;

// FFmpeg pulls its bytes through the two static callbacks, which ask the play context for its
// current source on each call. The first open() also opens the source, selects streams and opens
// them; open(n) only builds the context of another segment. read() and seek() move between
// segments and convert between the time within a segment and the continuous time line.
class demuxer_ffmpeg : public demuxer {
 public:
  // Closing here covers an owner that did not call close(); after an earlier close() the source is
  // already closed and is not closed twice.
  ~demuxer_ffmpeg() override { close(); }

  int open(int n) override;
  int open() override;
  int read(AVPacket* pkt) override;
  int seek(int64_t t) override;
  int close() override;

 private:
  static int read_packet_func(void* opaque, uint8_t* buf, int size);
  static int64_t seek_bpos_func(void* opaque, int64_t offset, int whence);

  // Makes a format context reading through the current source: null when
  // something cannot be allocated (the text names what).
  AVFormatContext* make_input(const char* buf_error, const char* ctx_error);
  // Waits until the source has data: false on a stop or abort request.
  bool wait_source_ready();
  // Opens the input and reads the stream information; the context is freed
  // on failure.
  format_context_ptr open_input(AVFormatContext* ic, int n);
  void apply_format_rules(AVFormatContext* ic);
  void log_segment_event(int segment, int event);
  void fail_first_open(const std::shared_ptr<source>& src);

  // Decoding time in seconds, on the continuous time line, of the last audio or video packet that
  // had one; read() uses it as the start of the next segment.
  double last_dts_ = -1.0;
  std::string product_name_;  // the configured name, or the first title with the location
};

int demuxer_ffmpeg::read_packet_func(void* opaque, uint8_t* buf, int size) {
  auto* self = static_cast<demuxer_ffmpeg*>(opaque);
  std::shared_ptr<source> src = self->play_context_ ? self->play_context_->current_source() : nullptr;
  if (!src) return err_refused;
  int n = 0;
  const int ret = src->read(buf, size, n);
  // Errors of the source reach FFmpeg unchanged; only a successful read of zero bytes is turned
  // into the end of the file.
  if (ret < 0) return ret;
  return n > 0 ? n : AVERROR_EOF;  // nothing read is the end for FFmpeg
}

int64_t demuxer_ffmpeg::seek_bpos_func(void* opaque, int64_t offset, int whence) {
  auto* self = static_cast<demuxer_ffmpeg*>(opaque);
  std::shared_ptr<source> src = self->play_context_ ? self->play_context_->current_source() : nullptr;
  if (!src) return err_refused;
  int64_t result = err_failed;
  // FFmpeg asks for the total size through the seek callback; this must be answered without moving
  // the read position.
  if (whence == AVSEEK_SIZE) {
    int64_t size = 0;
    if (src->size(size) >= 0) result = size;
  } else {
    int64_t pos = 0;
    // AVSEEK_FORCE only asks to seek even when it is expensive.
    if (src->seek(pos, offset, whence & ~AVSEEK_FORCE) >= 0) result = pos;
  }
  ENGINE_LOG(log_info, "seek_bpos_func whence %d off %" PRId64 " returns %" PRId64 "\n", whence, offset, result);
  return result;
}

// On success the caller owns the context together with its I/O context and buffer. Each failure
// frees what was allocated before it, so null leaves nothing behind.
AVFormatContext* demuxer_ffmpeg::make_input(const char* buf_error, const char* ctx_error) {
  AVFormatContext* ic = nullptr;
  if (play_context::alloc_format_context(&ic) < 0) {
    ENGINE_LOG(log_info, "demuxer_ffmpeg:open failed to alloc av_fmt_ctx\n");
    return nullptr;
  }
  if (play_context_->settings().genpts) ic->flags |= AVFMT_FLAG_GENPTS;
  // The buffer must come from av_malloc, because FFmpeg may free it and put another in its place.
  // For the same reason later cleanup frees pb->buffer and not this pointer.
  auto* buffer = static_cast<unsigned char*>(av_malloc(io_buffer_size + 1));
  if (!buffer) {
    ENGINE_LOG(log_info, "%s", buf_error);
    avformat_free_context(ic);
    return nullptr;
  }
  // Opened for reading only: the write flag is 0 and there is no write callback. The opaque
  // pointer is this demuxer, so it has to outlive the format context's use of the I/O.
  AVIOContext* pb = avio_alloc_context(buffer, io_buffer_size, 0, this, read_packet_func, nullptr, seek_bpos_func);
  if (!pb) {
    ENGINE_LOG(log_info, "%s", ctx_error);
    av_free(buffer);
    avformat_free_context(ic);
    return nullptr;
  }
  ic->pb = pb;
  ic->flags |= AVFMT_FLAG_CUSTOM_IO;
  // FFmpeg's own waits and retries give up once the play is being stopped.
  ic->interrupt_callback.callback = [](void* opaque) -> int {
    return static_cast<play_context*>(opaque)->user.stop_request.load();
  };
  ic->interrupt_callback.opaque = play_context_;
  return ic;
}

// Frees a context that never reached avformat_open_input, with its I/O.
void free_unopened(AVFormatContext* ic) {
  if (!ic) return;
  AVIOContext* pb = ic->pb;
  avformat_free_context(ic);
  if (pb) {
    // avio_context_free releases only the structure, so the buffer has to be freed first, while pb
    // can still reach it.
    av_freep(&pb->buffer);
    avio_context_free(&pb);
  }
}

// Polls every 10 ms without a time limit, so the requests tested in the loop are what ends the
// wait on a source that never becomes ready. The source is fetched anew each round because it may
// be replaced meanwhile.
bool demuxer_ffmpeg::wait_source_ready() {
  play_context* ctx = play_context_;
  for (;;) {
    // A new location reopens the demuxer instead.
    if (ctx->user.stop_request || ctx->user.abort_request || ctx->user.reopen_request) return false;
    std::shared_ptr<source> src = ctx->current_source();
    if (!src) return false;
    if (src->is_data_ready(0, 0)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Takes over ic in every case. A negative n stands for the first open and changes only the log
// texts.
format_context_ptr demuxer_ffmpeg::open_input(AVFormatContext* ic, int n) {
  // Kept apart because a failing avformat_open_input frees the context and sets ic to null, after
  // which the I/O context could not be reached.
  AVIOContext* pb = ic->pb;
  ENGINE_LOG(log_debug | log_debug_channel, "%s", "demuxer_ffmpeg::open(): begin to open_input ...");
  int ret = avformat_open_input(&ic, nullptr, nullptr, nullptr);
  if (ret < 0) {
    // FFmpeg freed the context but leaves a caller-supplied I/O context.
    av_freep(&pb->buffer);
    avio_context_free(&pb);
    if (n < 0)
      ENGINE_LOG(log_info, "demuxer_ffmpeg::open failed to open_input ret %d\n", ret);
    else
      ENGINE_LOG(log_info, "demuxer_ffmpeg::open(%d): avformat_open_input ret %d\n", n, ret);
    return nullptr;
  }
  // Shared before the stream information is read, so that the error return below releases the
  // input just by dropping this pointer.
  format_context_ptr shared = share_format_context(ic);
  ret = avformat_find_stream_info(ic, nullptr);
  if (ret < 0) {
    if (n < 0)
      ENGINE_LOG(log_info, "demuxer_ffmpeg::open failed to find_stream_info ret %d\n", ret);
    else
      ENGINE_LOG(log_info, "demuxer_ffmpeg::reopen failed to find_stream_info ret %d\n", ret);
    return nullptr;  // closes the input
  }
  return shared;
}

void demuxer_ffmpeg::log_segment_event(int segment, int event) {
  std::shared_ptr<source> src = play_context_->current_source();
  ENGINE_LOG(log_status, "ID_SEG: evid %s seg %d rt %.1fms evt %d sp %d st %d\n", src ? src->evid().c_str() : "",
           segment, play_context_->play_clock() * 1000.0, event, 0, 0);
}

void demuxer_ffmpeg::apply_format_rules(AVFormatContext* ic) {
  play_context* ctx = play_context_;
  ASSERT_OWNER_THREAD(ctx->demux.role);  // the demux thread opens
  // Probing may have run into the end of the input; the mark must not linger into normal reading.
  if (ic->pb) ic->pb->eof_reached = 0;
  const bool discontinuous = ic->iformat && (ic->iformat->flags & AVFMT_TS_DISCONT);
  // Only a negative setting is decided here, so a value chosen by the user, or by an earlier open,
  // stays. Formats with time stamp jumps seek by bytes, except Ogg.
  if (ctx->demux.seek_by_bytes < 0)
    ctx->demux.seek_by_bytes = discontinuous && std::string(ic->iformat->name) != "ogg" ? 1 : 0;
  // In seconds: where time stamps may jump, a gap of more than 10 is not believed as a frame
  // duration, while other formats are allowed an hour.
  ctx->demux.max_frame_duration = discontinuous ? 10.0 : 3600.0;
}

// The source's status chooses the error code; with neither status matching, only a local source
// gets one. The exit notice goes out in every case, even when no code was set.
void demuxer_ffmpeg::fail_first_open(const std::shared_ptr<source>& src) {
  play_context* ctx = play_context_;
  const int status = src ? src->status() : 0;
  if (status == status_cannot_open) {
    ENGINE_LOG(log_info, "demuxer_ffmpeg::open(%d) failed", 0);
    ctx->set_error_code_once(compose_open_error(2002));
  } else if (status == status_failed) {
    ctx->set_error_code_once(compose_open_error(7004));
  } else if (src && src->is_local()) {
    ctx->set_error_code_once(compose_open_error(2902));
  }
  ENGINE_LOG(log_debug | log_debug_channel, "%s", "demuxer_ffmpeg::open() failed, quit...");
  ctx->notify_exit("demux open() fail", 0);
}

int demuxer_ffmpeg::open() {
  play_context* ctx = play_context_;
  if (!ctx) {
    ENGINE_LOG(log_info, "container is NULL\n");
    return err_refused;
  }
  // With an abort request pending the source already in place is kept instead of being replaced by
  // the reader source.
  if (!ctx->user.abort_request) {
    std::shared_ptr<source> reader;
    ctx->get_reader_source(reader);
    ctx->set_current_source(reader);
  }
  std::shared_ptr<source> src = ctx->current_source();
  if (!src) return err_not_open;

  ctx->post_timer_tick();

  std::shared_ptr<source_async_open_ctx> request(new source_async_open_ctx);
  request->set_wait(true);
  request->url = ctx->url();
  int ret = src->open(request, -1);
  if (ret < 0) {
    ENGINE_LOG(log_info, "demuxer_ffmpeg::open failed to open source %s ret %d\n", request->url.c_str(), ret);
    fail_first_open(src);
    return err_failed;
  }
  AVFormatContext* ic = make_input("demuxer_ffmpeg::open failed to alloc io ctx buf\n",
                                   "demuxer_ffmpeg::open failed to alloc io ctx\n");
  if (!ic) {
    fail_first_open(src);
    return err_failed;
  }
  // Must be cleared before the wait, which would otherwise return false at once on the old
  // request.
  ctx->user.abort_request = 0;
  ENGINE_LOG(log_debug | log_debug_channel, "%s", "demuxer_ffmpeg::open(): wait source ready ...");
  if (!wait_source_ready()) {
    // The context has not been through avformat_open_input yet, so it is freed by hand with its
    // I/O context.
    free_unopened(ic);
    return err_refused;  // stopped: not an error of the media
  }
  format_context_ptr shared = open_input(ic, -1);
  if (!shared) {
    fail_first_open(src);
    return err_failed;
  }
  ic = shared.get();
  // seek() adds the container's start time to its target; zero makes positions count from 0.
  ic->start_time = 0;
  log_segment_event(src->current_segment(), 3001);

  ctx->set_segment_context(0, shared);
  ctx->set_format_context(slot_demuxer, shared);
  // The contexts are stored before these markers are pushed, because a decoder that meets one asks
  // for the context of segment 0.
  for (payload_queue* q : {&ctx->audio_packets, &ctx->video_packets, &ctx->subtitle_packets, &ctx->video_frames,
                           &ctx->audio_frames})
    q->push_marker(kind_segment_switch);
  for (payload_queue* q : {&ctx->audio_packets, &ctx->video_packets, &ctx->subtitle_packets}) q->start();

  apply_format_rules(ic);
  const play_settings& cfg = ctx->settings();
  // The configured name comes before the title, and a name set by an earlier open is not replaced.
  if (product_name_.empty()) product_name_ = cfg.product_name;
  AVDictionaryEntry* title = av_dict_get(ic->metadata, "title", nullptr, 0);
  if (product_name_.empty() && title) product_name_ = std::string(title->value) + "-" + ctx->url();

  // All streams are first marked to be skipped; the ones selected are then handed to open_stream()
  // below.
  for (unsigned i = 0; i < ic->nb_streams; ++i) ic->streams[i]->discard = AVDISCARD_ALL;
  int audio = -1, video = -1, subtitle = -1;
  if (!cfg.an) audio = av_find_best_stream(ic, AVMEDIA_TYPE_AUDIO, cfg.wanted_audio_stream, -1, nullptr, 0);
  if (!cfg.vn) video = av_find_best_stream(ic, AVMEDIA_TYPE_VIDEO, cfg.wanted_video_stream, -1, nullptr, 0);
  // Subtitles are looked for only when video is allowed too, preferably related to the chosen
  // audio stream, or to the video stream when there is no audio.
  if (!cfg.vn && !cfg.sn)
    subtitle = av_find_best_stream(ic, AVMEDIA_TYPE_SUBTITLE, cfg.wanted_subtitle_stream, audio >= 0 ? audio : video,
                                   nullptr, 0);
  // av_find_best_stream reports a missing stream with various negative errors; the table holds
  // plain -1 for all of them.
  ctx->set_stream_index(slot_demuxer, stream_audio, audio >= 0 ? audio : -1);
  ctx->set_stream_index(slot_demuxer, stream_video, video >= 0 ? video : -1);
  ctx->set_stream_index(slot_demuxer, stream_subtitle, subtitle >= 0 ? subtitle : -1);

  if (cfg.verbose) av_dump_format(ic, 0, ctx->url().c_str(), 0);
  ctx->post_status_text(duration_line(ic->duration, 0.0, ic->bit_rate).c_str());

  if (audio >= 0) ctx->open_stream(audio);
  int video_opened = -1;
  if (video >= 0) video_opened = ctx->open_stream(video);
  if (subtitle >= 0) ctx->open_stream(subtitle);
  // A show mode of -1 is still undecided: it becomes 0 when the video stream opened and 2 without
  // working video. A mode set before stays.
  if (ctx->demux.show_mode == -1) ctx->demux.show_mode = video_opened == 0 ? 0 : 2;
  return 0;
}

// Expects the source to be in place already: it neither opens the source nor selects streams, and
// it pushes no markers to the queues.
int demuxer_ffmpeg::open(int n) {
  play_context* ctx = play_context_;
  if (!ctx || n < 0) return err_refused;
  std::shared_ptr<source> src = ctx->current_source();
  // Only a source that cannot be opened ends the play with an error code; other failures are just
  // returned to the caller.
  auto fail = [&] {
    if (src && src->status() == status_cannot_open) {
      char text[128];
      std::snprintf(text, sizeof text, "demuxer_ffmpeg::open(%d) failed, quit...", n);
      ctx->set_error_code_once(compose_open_error(2002));
      ENGINE_LOG(log_info, "%s", text);
      ENGINE_LOG(log_debug | log_debug_channel, "%s", text);
      ctx->notify_exit("demux open(n) fail", 0);
    }
    return err_failed;
  };
  AVFormatContext* ic = make_input("demuxer_ffmpeg::reopen failed to alloc io ctx buf\n",
                                   "demuxer_ffmpeg::reopen failed to alloc io ctx\n");
  if (!ic) return fail();
  ctx->user.abort_request = 0;
  ENGINE_LOG(log_debug | log_debug_channel, "demuxer_ffmpeg::open(%d): wait source ready ...", n);
  if (!wait_source_ready()) {
    free_unopened(ic);
    return err_refused;
  }
  ENGINE_LOG(log_info, "demuxer_ffmpeg::open(%d): avformat_open_input called\n", n);
  format_context_ptr shared = open_input(ic, n);
  if (!shared) return fail();
  ic = shared.get();
  ic->start_time = 0;
  log_segment_event(n, 3001);
  // Segment n's context becomes the demuxer's.
  if (ctx->set_segment_context(n, shared) < 0) ctx->set_format_context(slot_demuxer, shared);
  else ctx->use_segment_context(n);
  apply_format_rules(ic);
  // Unlike after the first open, the streams are not set to be skipped here, since no selection
  // follows that would enable them.
  for (unsigned i = 0; i < ic->nb_streams; ++i) ic->streams[i]->discard = AVDISCARD_DEFAULT;
  if (ctx->settings().verbose) av_dump_format(ic, 0, ctx->url().c_str(), 0);
  ctx->post_status_text(duration_line(ic->duration, 0.0, ic->bit_rate).c_str());
  return 0;
}

int demuxer_ffmpeg::read(AVPacket* pkt) {
  play_context* ctx = play_context_;
  if (!ctx || !pkt) return err_bad_argument;
  format_context_ptr ic = ctx->format_context(slot_demuxer);
  std::shared_ptr<source> src = ctx->current_source();
  // Packets are read only while the source is open; otherwise the caller gets an error and not the
  // end of the file.
  if (!ic || !src || src->state() != source_open) return err_bad_argument;

  int ret = av_read_frame(ic.get(), pkt);
  // A demuxer may report a cut-off end as some other error; when the input has run out, it counts
  // as the end, so that the next segment can follow.
  if (ret < 0 && ic->pb && avio_feof(ic->pb)) ret = AVERROR_EOF;
  // Runs again when the next segment ends at once too, so empty segments are passed over until a
  // packet, another error or the last segment's end.
  while (ret == AVERROR_EOF) {
    // A source aborted for a new location or a switch is not at its
    // segment's end: the demuxer reopens rather than move on.
    if (ctx->user.abort_request || ctx->user.reopen_request || ctx->user.source_interrupted) return AVERROR_EOF;
    const int current = src->current_segment();
    // With three segments, numbered 0 to 2, an end in segment 2 is the end of the media.
    if (current >= src->segment_count() - 1) {
      log_segment_event(current, 3008);
      return AVERROR_EOF;
    }
    log_segment_event(current, 3002);
    src->set_segment_nth(current + 1);
    // The next segment starts where the last packet stood: after a last decoding time of 600.0
    // seconds its packets are shifted by 600 seconds.
    src->set_segment_start(last_dts_);
    const int switched = ctx->substitute_av_fmt_ctx(slot_demuxer, current + 1);
    // The switch changes the slot's context, so the pointer taken at the top would still read the
    // finished segment.
    ic = ctx->format_context(slot_demuxer);
    if (switched < 0 || !ic) {
      ENGINE_LOG(log_debug | log_debug_channel, "demuxer_ffmpeg::read substitute_av_fmt_ctx failed ret %d\n", switched);
      return AVERROR_EOF;
    }
    // The segment's context may have been read before, so reading starts again from its beginning.
    av_seek_frame(ic.get(), -1, 0, 0);
    ret = av_read_frame(ic.get(), pkt);
    if (ret < 0 && ic->pb && avio_feof(ic->pb)) ret = AVERROR_EOF;
  }
  if (ret < 0) return ret;
  if (pkt->size == 0) ENGINE_LOG(log_debug | log_debug_channel, "%s", "demuxer_ffmpeg::read pkt->size == 0\n");

  int shifted = -1;
  const int video = ctx->get_stream_index(slot_demuxer, stream_video);
  const int audio = ctx->get_stream_index(slot_demuxer, stream_audio);
  if (pkt->stream_index == video && video >= 0)
    shifted = video;
  else if (pkt->stream_index == audio && audio >= 0)
    shifted = audio;
  if (shifted >= 0 && shifted < static_cast<int>(ic->nb_streams)) {
    const AVRational tb = ic->streams[shifted]->time_base;
    // The segment's start is turned from seconds into ticks of the stream: 600 seconds at 1/90000
    // give 54000000, so a dts of 3000 becomes 54003000 and last_dts_ about 600.033.
    const double offset = src->segment_start() * tb.den / tb.num;
    // Unset time stamps stay unset.
    if (pkt->pts != AV_NOPTS_VALUE) pkt->pts = static_cast<int64_t>(pkt->pts + offset);
    if (pkt->dts != AV_NOPTS_VALUE) {
      pkt->dts = static_cast<int64_t>(pkt->dts + offset);
      last_dts_ = pkt->dts * av_q2d(tb);
    }
  }
  return 0;
}

int demuxer_ffmpeg::seek(int64_t t) {
  play_context* ctx = play_context_;
  if (!ctx) return err_refused;
  ENGINE_LOG(log_debug | log_debug_channel, "demuxer_ffmpeg::seek: seek to sec %d", static_cast<int>(t / 1000000));
  format_context_ptr ic = ctx->format_context(slot_demuxer);
  std::shared_ptr<source> src = ctx->current_source();
  if (!ic || !src || src->state() != source_open) return err_refused;
  // The segment is looked up by whole seconds: 700900000 microseconds ask for second 700.
  const int seg = src->segment_for_time(t / 1000000);
  if (seg != src->current_segment()) {
    src->set_segment_nth(seg);
    const int ret = ctx->substitute_av_fmt_ctx(slot_demuxer, seg);
    if (ret < 0) {
      ENGINE_LOG(log_error, "demuxer_ffmpeg::seek: substitute_av_fmt_ctx failed: %d \n", ret);
      return ret;
    }
    // Fetched again because the switch replaced the slot's context; seeking in the old one would
    // move the segment just left.
    ic = ctx->format_context(slot_demuxer);
    if (!ic) return err_failed;
  }
  segment_info info;
  src->get_segment(seg, info);
  // 0x1000 is not an FFmpeg flag; FFmpeg ignores it.
  const int flags = src->is_local() ? AVSEEK_FLAG_BACKWARD : 0x1001;
  const int64_t start = ic->start_time == AV_NOPTS_VALUE ? 0 : ic->start_time;
  // The time line's position becomes one within the segment: seeking to 700 seconds in a segment
  // that starts at 600, with a start time of 0, gives 100000000 microseconds.
  const int64_t target = static_cast<int64_t>((start + t) - info.start * 1000000.0);
  const int ret = av_seek_frame(ic.get(), -1, target, flags);
  ENGINE_LOG(log_info, "demuxer_ffmpeg::seek: success, av_seek_frame, ret=%d\n", ret);
  return ret;
}

int demuxer_ffmpeg::close() {
  play_context* ctx = play_context_;
  // Without a play context there is nothing to release, and this counts as success.
  if (!ctx) return 0;
  std::shared_ptr<source> src = ctx->current_source();
  if (src && src->state() != source_closed) {
    std::shared_ptr<source_async_close_ctx> request(new source_async_close_ctx);
    request->set_wait(true);
    ENGINE_LOG(log_debug | log_debug_channel, "%s", "demuxer_ffmpeg::close");
    src->close(request, 1);
  }
  ctx->release_format_contexts();
  ctx->release_segment_contexts(-1);
  struct {
    int type;
    payload_queue* q;
  } selected[] = {{stream_audio, &ctx->audio_packets},
                  {stream_video, &ctx->video_packets},
                  {stream_subtitle, &ctx->subtitle_packets}};
  for (auto& s : selected) {
    const int index = ctx->get_stream_index(slot_demuxer, s.type);
    // The decoders are not closed directly: the marker goes in behind the packets already queued,
    // and each decoder closes its stream when it reaches it.
    if (index >= 0) s.q->push_stream_marker(kind_close_stream, index);
  }
  return 0;
}

}  // namespace

std::unique_ptr<demuxer> create_demuxer(int type) {
  if (type != 0 && type != 1) return nullptr;
  return std::make_unique<demuxer_ffmpeg>();
}

}  // namespace zorvi
