// The FFmpeg demuxer over the file source: opening, the duration line,
// stream choice, packets, seeking and the open failures.
#include "PlayCore/ffmpeg/demux/demuxer.h"
#include "PlayCore/ffmpeg/play/play_context.h"
#include "PlayCore/ffmpeg/source/source_file.h"
#include "tests/PlayCore/ffmpeg/support/debug_capture.h"
#include "tests/PlayCore/ffmpeg/support/media_clips.h"
#include "tests/PlayCore/ffmpeg/support/recording_context.h"
#include "tests/support/eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <regex>

using namespace zorvi;
using test_media::recording_context;

namespace {

// Counts what the demuxer asks of the file source.
class counting_source : public source_file {
 public:
  int size(int64_t& out) override {
    ++sizes;
    return source_file::size(out);
  }
  int seek(int64_t& pos, int64_t offset, int whence) override {
    ++seeks;
    if (whence == 0x10000) ++size_seeks;
    return source_file::seek(pos, offset, whence);
  }
  int is_data_ready(int, int) override {
    ++ready_asks;
    return ready ? 1 : 0;
  }
  std::atomic<int> sizes{0}, seeks{0}, size_seeks{0}, ready_asks{0};
  std::atomic<bool> ready{true};
};

struct packet_counts {
  int audio = 0, video = 0, subtitle = 0, other = 0;
};

packet_counts read_all(play_context& ctx) {
  packet_counts n;
  const int a = ctx.get_stream_index(slot_demuxer, stream_audio);
  const int v = ctx.get_stream_index(slot_demuxer, stream_video);
  const int s = ctx.get_stream_index(slot_demuxer, stream_subtitle);
  AVPacket* pkt = av_packet_alloc();
  int ret;
  while ((ret = ctx.get_demuxer()->read(pkt)) == 0) {
    const int i = pkt->stream_index;
    ++(i == a ? n.audio : i == v ? n.video : i == s ? n.subtitle : n.other);
    av_packet_unref(pkt);
  }
  EXPECT_EQ(ret, AVERROR_EOF);
  av_packet_free(&pkt);
  return n;
}

// The demux thread's open: it takes the play's reopen request (a new
// location sets it; one raised while the demuxer waits for its source ends
// that wait), then opens the demuxer.
int open_demuxer(play_context& ctx) {
  ctx.user.reopen_request = 0;
  return ctx.get_demuxer()->open();
}

std::vector<int> kinds(payload_queue& q) {
  std::vector<int> out;
  payload_ptr p;
  while (q.pop(p, 0) == 1) out.push_back(p->kind);
  return out;
}

}  // namespace

TEST(DurationLine, FormatsTheContainerDuration) {
  EXPECT_EQ(duration_line(3723450000LL, 0.0, 128000), "  Duration: 01:02:03.45, start: 0.000000, bitrate: 128 kb/s");
  EXPECT_EQ(duration_line(AV_NOPTS_VALUE, 0.0, 0), "  Duration: 00:00:00.00, start: 0.000000, bitrate: 0 kb/s");
  EXPECT_EQ(duration_line(999999, 0.0, 999), "  Duration: 00:00:00.99, start: 0.000000, bitrate: 0 kb/s");
}

TEST(Demuxer, OpensAFileSelectsStreamsAndPostsTheDurationLine) {
  recording_context ctx;
  ASSERT_EQ(ctx.open(test_media::h264_aac_mp4(), 0), 0);
  EXPECT_EQ(ctx.user.reopen_request, 1);
  ASSERT_EQ(open_demuxer(ctx), 0);

  const auto texts = ctx.texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_TRUE(std::regex_match(texts[0], std::regex(R"(  Duration: 00:00:01\.0\d, start: 0\.000000, bitrate: \d+ kb/s)")))
      << texts[0];
  EXPECT_GE(ctx.get_stream_index(slot_demuxer, stream_video), 0);
  EXPECT_GE(ctx.get_stream_index(slot_demuxer, stream_audio), 0);
  EXPECT_EQ(ctx.get_stream_index(slot_demuxer, stream_subtitle), -1);
  EXPECT_EQ(ctx.demux.max_frame_duration, 3600.0);
  EXPECT_EQ(ctx.demux.seek_by_bytes, 0);
  // The decoders are told to take the new context, then to open their stream.
  EXPECT_EQ(kinds(ctx.video_packets), (std::vector<int>{kind_segment_switch, kind_flush, kind_open_stream}));
  EXPECT_EQ(kinds(ctx.audio_packets), (std::vector<int>{kind_segment_switch, kind_flush, kind_open_stream}));
  EXPECT_EQ(kinds(ctx.subtitle_packets), (std::vector<int>{kind_segment_switch, kind_flush}));
  EXPECT_EQ(kinds(ctx.video_frames), (std::vector<int>{kind_segment_switch}));

  packet_counts n = read_all(ctx);
  EXPECT_EQ(n.video, 25);
  EXPECT_GT(n.audio, 40);

  // Back to the start: the first video packet again.
  ASSERT_GE(ctx.get_demuxer()->seek(0), 0);
  AVPacket* pkt = av_packet_alloc();
  ASSERT_EQ(ctx.get_demuxer()->read(pkt), 0);
  EXPECT_LE(pkt->dts, 0);
  av_packet_free(&pkt);

  EXPECT_EQ(ctx.get_demuxer()->close(), 0);
  EXPECT_EQ(ctx.format_context(slot_demuxer), nullptr);
  EXPECT_EQ(kinds(ctx.video_packets), (std::vector<int>{kind_close_stream}));
  EXPECT_EQ(ctx.error(), 0);
}

TEST(Demuxer, LogLinesNameTheirSourceFileRelativeToTheTree) {
  // The debug channel prints where a line comes from: never the build
  // machine's folders, whichever way the build handed the compiler the file.
  engine_test::debug_capture debug;
  recording_context ctx;
  ASSERT_EQ(ctx.open(test_media::h264_aac_mp4(), 0), 0);
  ASSERT_EQ(open_demuxer(ctx), 0);
  ctx.get_demuxer()->close();
  const std::vector<std::string> files = debug.files();
  EXPECT_TRUE(std::count(files.begin(), files.end(), "PlayCore/ffmpeg/demux/demuxer_ffmpeg.cpp")) << files.size();
  for (const std::string& f : files) EXPECT_EQ(f.rfind("PlayCore/ffmpeg/", 0), 0u) << f;
}

TEST(Demuxer, StreamChoiceFollowsTheSettings) {
  struct row {
    std::string clip;
    int an, vn, sn;
    bool audio, video, subtitle;
    int show_mode;
  } rows[] = {
      {test_media::mpeg2_dvdsub_ps(), 0, 0, 0, false, true, true, 0},
      {test_media::mpeg2_dvdsub_ps(), 0, 0, 1, false, true, false, 0},
      {test_media::h264_aac_mp4(), 1, 0, 0, false, true, false, 0},
      {test_media::h264_aac_mp4(), 0, 1, 0, true, false, false, 2},
      {test_media::mp3_only(), 0, 0, 0, true, false, false, 2},
      {test_media::video_only(), 0, 0, 0, false, true, false, 0},
  };
  for (const auto& r : rows) {
    play_settings s;
    s.an = r.an;
    s.vn = r.vn;
    s.sn = r.sn;
    s.show_mode = -1;
    s.verbose = 0;
    recording_context ctx(s);
    ASSERT_EQ(ctx.open(r.clip, 0), 0);
    ASSERT_EQ(open_demuxer(ctx), 0) << r.clip;
    EXPECT_EQ(ctx.get_stream_index(slot_demuxer, stream_audio) >= 0, r.audio) << r.clip;
    EXPECT_EQ(ctx.get_stream_index(slot_demuxer, stream_video) >= 0, r.video) << r.clip;
    EXPECT_EQ(ctx.get_stream_index(slot_demuxer, stream_subtitle) >= 0, r.subtitle) << r.clip;
    EXPECT_EQ(ctx.demux.show_mode, r.show_mode) << r.clip;
  }
  // MPEG-PS has discontinuous time stamps: shorter frame limit, byte seeks.
  recording_context ps;
  ASSERT_EQ(ps.open(test_media::mpeg2_dvdsub_ps(), 0), 0);
  ASSERT_EQ(open_demuxer(ps), 0);
  EXPECT_EQ(ps.demux.max_frame_duration, 10.0);
  EXPECT_EQ(ps.demux.seek_by_bytes, 1);
  packet_counts n = read_all(ps);
  EXPECT_EQ(n.subtitle, 2);
  EXPECT_GE(n.video, 24);
}

TEST(Demuxer, OpenFailuresSetTheLocalFileCodeAndCloseThePlay) {
  const std::string not_media = test_media::write_file("notes.mp4", std::string(4096, 'x'));
  for (const std::string& path : {std::string("/nonexistent/clip.mp4"), not_media}) {
    recording_context ctx;
    ASSERT_EQ(ctx.open(path, 0), 0);
    EXPECT_EQ(open_demuxer(ctx), -1) << path;
    EXPECT_EQ(ctx.error(), -62634) << path;  // 0xFFFF0000 | 2902
    EXPECT_EQ(ctx.close_requests(), 1);
    EXPECT_TRUE(ctx.texts().empty());
  }
  // A code set earlier stays.
  recording_context ctx;
  ctx.set_error_code_once(-45533);
  ASSERT_EQ(ctx.open("/nonexistent/clip.mp4", 0), 0);
  EXPECT_EQ(open_demuxer(ctx), -1);
  EXPECT_EQ(ctx.error(), -45533);

  recording_context empty;
  EXPECT_EQ(open_demuxer(empty), -11);  // no location at all
  EXPECT_EQ(empty.open(std::string(), 0), -22);
  EXPECT_EQ(create_demuxer(2), nullptr);
  EXPECT_NE(create_demuxer(0), nullptr);
}

TEST(Demuxer, SizeQueriesAndAStopWhileWaiting) {
  recording_context ctx;
  auto src = std::make_shared<counting_source>();
  ctx.source_factory = [&](const std::string& url) {
    src->set_url(url);
    return std::shared_ptr<source>(src);
  };
  ASSERT_EQ(ctx.open(test_media::h264_aac_mp4(), 0), 0);
  ASSERT_EQ(open_demuxer(ctx), 0);
  read_all(ctx);
  EXPECT_EQ(src->size_seeks, 0);  // size queries never reach seek
  EXPECT_GT(src->sizes, 0);
  ctx.get_demuxer()->close();

  // A source that is never ready: stop ends the wait without an error code.
  src->ready = false;
  ASSERT_EQ(ctx.open(test_media::h264_aac_mp4(), 0), 0);
  std::atomic<int> result{1};
  std::thread opener([&] { result = open_demuxer(ctx); });
  ctx.user.stop_request = 1;
  opener.join();
  EXPECT_EQ(result, -1);
  EXPECT_EQ(ctx.error(), 0);
  EXPECT_EQ(ctx.close_requests(), 0);

  // So does a new location: the demux thread reopens with it.
  recording_context play;
  play.source_factory = [](const std::string& url) {
    auto made = std::make_shared<counting_source>();
    made->set_url(url);
    made->ready = false;
    return std::shared_ptr<source>(made);
  };
  ASSERT_EQ(play.open(test_media::h264_aac_mp4(), 0), 0);
  result = 1;
  std::thread waiter([&] { result = open_demuxer(play); });
  ASSERT_TRUE(velor_test::eventually([&] {
    auto current = play.current_source();
    return current && static_cast<counting_source&>(*current).ready_asks > 0;
  }));
  ASSERT_EQ(play.open(test_media::video_only(), 0), 0);
  waiter.join();
  EXPECT_EQ(result, -1);
  EXPECT_EQ(play.error(), 0);
  EXPECT_EQ(play.close_requests(), 0);
}

namespace {

// The same clip served twice as two segments of one media.
class two_segment_source : public source_file {
 public:
  int segment_count() override { return 2; }
  int current_segment() override { return segment_; }
  void set_segment_nth(int n) override {
    segment_ = n;
    int64_t pos = 0;
    seek(pos, 0, 0);
  }
  int segment_for_time(int64_t seconds) override { return seconds >= 1 ? 1 : 0; }
  int get_segment(int n, segment_info& out) override {
    if (n < 0 || n > 1) return -34;
    out.nth = n;
    out.start = n;
    return 0;
  }
  void set_segment_start(double s) override { start_ = s; }
  double segment_start() override { return start_; }

 private:
  int segment_ = 0;
  double start_ = 0.0;
};

}  // namespace

TEST(Demuxer, SegmentsReadAsOneTimeLineAndSeeksFindTheirSegment) {
  recording_context ctx(play_settings{});
  auto src = std::make_shared<two_segment_source>();
  ctx.source_factory = [&](const std::string& url) {
    src->set_url(url);
    return std::shared_ptr<source>(src);
  };
  ASSERT_EQ(ctx.open(test_media::video_only(), 0), 0);
  ASSERT_EQ(open_demuxer(ctx), 0);
  const int v = ctx.get_stream_index(slot_demuxer, stream_video);
  AVPacket* pkt = av_packet_alloc();
  std::vector<double> times;
  while (ctx.get_demuxer()->read(pkt) == 0) {
    if (pkt->stream_index == v)
      times.push_back(pkt->dts * av_q2d(ctx.format_context(slot_demuxer)->streams[v]->time_base));
    av_packet_unref(pkt);
  }
  ASSERT_EQ(times.size(), 50u);  // 25 pictures per segment
  // The second segment starts at the last time stamp of the first.
  for (size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i], times[i - 1]) << i;
  EXPECT_NEAR(times.back(), 0.96 + 0.96, 0.001);
  EXPECT_EQ(src->current_segment(), 1);
  EXPECT_EQ(ctx.texts().size(), 2u);  // the reopened segment posts its line too

  // Back into the first segment: it is opened again and read from its start.
  ASSERT_GE(ctx.get_demuxer()->seek(0), 0);
  EXPECT_EQ(src->current_segment(), 0);
  ASSERT_EQ(ctx.get_demuxer()->read(pkt), 0);
  av_packet_free(&pkt);
}
