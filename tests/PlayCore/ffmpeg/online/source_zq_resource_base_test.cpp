// The online source base without a network: the derived test source fetches
// nothing (its downloads are only counted) and the tests put bytes into the
// segment caches themselves.
#include "tests/PlayCore/ffmpeg/online/support/fake_online_source.h"
#include "tests/PlayCore/ffmpeg/online/support/hosting_play.h"

#include "PlayCore/ffmpeg/console/engine_commands.h"
#include "PlayCore/ffmpeg/net/accelerator_link.h"
#include "PlayCore/ffmpeg/net/io_thread_call.h"
#include "PlayCore/ffmpeg/online/download_policy.h"
#include "PlayCore/ffmpeg/play/play_context.h"
#include "tests/support/eventually.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
}

namespace {

using velor_test::fake_online_source;
using zorvi::cache_aggregation;

std::atomic<uint32_t> fake_now{1000};
uint32_t fake_tick() { return fake_now; }

class OnlineSourceBase : public ::testing::Test {
 protected:
  // A source of segments of these sizes; bodies are never fetched.
  std::shared_ptr<fake_online_source> make(const std::vector<int64_t>& sizes) {
    auto src = std::make_shared<fake_online_source>(sizes);
    src->set_io_pool(&io.pool);
    src->tick_ms_ = fake_tick;
    return src;
  }
  std::shared_ptr<fake_online_source> opened(const std::vector<int64_t>& sizes) {
    auto src = make(sizes);
    src->timer(500);
    EXPECT_EQ(src->state(), zorvi::source_open);
    return src;
  }
  // Bytes [first, last] of segment n, each byte its offset's low 8 bits.
  static void put(fake_online_source& src, int n, int64_t first, int64_t last) {
    auto block = std::make_shared<zorvi::buffer>(first, last, cache_aggregation::data_kind);
    for (int64_t at = first; at <= last; ++at) block->sputc(static_cast<char>(at & 0xFF));
    src.get_segment_cache(n)->put_cache_block({block});
  }
  static std::shared_ptr<zorvi::source_async_open_ctx> open_request(const std::string& url) {
    auto request = std::make_shared<zorvi::source_async_open_ctx>();
    request->url = url;
    return request;
  }

  velor_test::io_pool_fixture io;
};

TEST_F(OnlineSourceBase, RefusesWorkBeforeItIsOpen) {
  auto src = make({100});
  unsigned char buf[8];
  int got = 0;
  int64_t pos = 0;
  EXPECT_EQ(src->read(nullptr, 8, got), -22);
  EXPECT_EQ(src->read(buf, 0, got), -22);
  src->hold_in_opening = true;
  src->timer(500);
  ASSERT_EQ(src->state(), zorvi::source_opening);
  EXPECT_EQ(src->read(buf, 8, got), -11);
  EXPECT_EQ(src->seek(pos, 10, 0), -11);
  EXPECT_EQ(src->size(pos), -1);
  zorvi::segment_info record;
  EXPECT_EQ(src->get_segment(0, record), -34);  // no play list yet
}

TEST_F(OnlineSourceBase, KeepsTheStreamTypeAndTheTagAndRanksNoStreamType) {
  auto src = make({100});
  EXPECT_TRUE(boost::logic::indeterminate(src->compare_stream_type("mp4", "flv")));
  src->set_tag(42);
  EXPECT_EQ(src->get_tag(), 42);
  src->set_stream_type("hd2");
  EXPECT_EQ(src->requested_stream_type(), "hd2");
}

TEST_F(OnlineSourceBase, ReadsTheReaderSegmentAndEndsPastTheLast) {
  auto src = opened({10, 20, 30});
  put(*src, 0, 0, 9);
  unsigned char buf[64];
  int got = 0;
  EXPECT_EQ(src->read(buf, 64, got), 1);
  EXPECT_EQ(got, 10);
  EXPECT_EQ(buf[9], 9);
  EXPECT_EQ(src->read_offset(), 10);
  EXPECT_EQ(src->get_tag(), 1);  // the reader is at its segment's end
  EXPECT_EQ(src->read(buf, 64, got), -34);

  src->set_segment_nth(2);
  EXPECT_EQ(src->current_segment(), 2);
  EXPECT_EQ(src->read_offset(), 0);
  src->set_segment_nth(3);  // out of range: ignored
  EXPECT_EQ(src->current_segment(), 2);
  src->set_current_segment(3);
  EXPECT_EQ(src->read(buf, 64, got), AVERROR_EOF);
}

TEST_F(OnlineSourceBase, SeekMovesTheReaderAndHandsTheWriterOverUnlessByBytes) {
  auto src = opened({1000, 1000});
  int64_t pos = -1;
  EXPECT_EQ(src->seek(pos, 700, 2), 0);
  EXPECT_EQ(pos, -1);  // only way 0 reports the position
  EXPECT_EQ(src->read_offset(), 700);
  EXPECT_TRUE(velor_test::eventually([&] { return src->writer_offset() == 700; }));
  zorvi::call_on_io_thread(src->io_service(), [] {});  // the hand-over's tick is over

  zorvi::play_context ctx;
  src->set_host(&ctx);
  ctx.pending_seek.seek_flags = AVSEEK_FLAG_BYTE;
  EXPECT_EQ(src->seek(pos, 300, 0), 0);
  EXPECT_EQ(pos, 300);
  EXPECT_EQ(src->read_offset(), 300);
  zorvi::call_on_io_thread(src->io_service(), [] {});  // whatever the seek posted has run
  EXPECT_EQ(src->writer_offset(), 700);
  ctx.pending_seek.seek_flags = 0;
  EXPECT_EQ(src->seek(pos, 900, 0), 0);
  EXPECT_TRUE(velor_test::eventually([&] { return src->writer_offset() == 900; }));
  EXPECT_EQ(src->seek(pos, -1, 0), -11);
  zorvi::call_on_io_thread(src->io_service(), [] {});  // the hand-over's tick is over
  src->set_host(nullptr);

  // The hand-over itself: nothing to do at the segment's end or beyond it.
  EXPECT_EQ(src->inform_writer_seeking(0, 1000), 1);
  EXPECT_EQ(src->inform_writer_seeking(2, 0), -34);
  EXPECT_EQ(src->writer_offset(), 900);
}

TEST_F(OnlineSourceBase, HandOverContinuesARunningDownloadThatAlreadyLeadsThere) {
  auto src = opened({1000, 1000});
  put(*src, 0, 0, 499);
  src->timer(500);  // the writer moves to the first missing byte and asks for [500, end]
  ASSERT_EQ(src->writer_offset(), 500);
  ASSERT_EQ(src->download_calls, 1);
  EXPECT_EQ(src->inform_writer_seeking(0, 200), 0);  // 200..499 cached: the run at 500 goes on
  EXPECT_EQ(src->download_calls, 1);
  EXPECT_EQ(src->inform_writer_seeking(1, 100), 0);  // elsewhere: a new download starts there
  EXPECT_EQ(src->writer_segment(), 1);
  EXPECT_EQ(src->writer_offset(), 100);
  EXPECT_EQ(src->download_calls, 2);
}

TEST_F(OnlineSourceBase, TimerRetriesTheOpenOnEveryTickAndNeverGivesUpOnIt) {
  auto src = make({10});
  src->fail_opens = 50;
  for (int tick = 1; tick <= 40; ++tick) {
    fake_now += 1000;
    src->timer(500);
    EXPECT_EQ(src->open_calls, tick);
    EXPECT_EQ(src->state(), zorvi::source_open_failed);
  }
  src->fail_opens = 0;
  src->timer(500);
  EXPECT_EQ(src->state(), zorvi::source_open);
}

TEST_F(OnlineSourceBase, TimerGivesUpWhenThePlayListDoesNotComeWithinThirtySeconds) {
  zorvi::play_context ctx;
  auto src = make({10});
  src->set_host(&ctx);
  src->hold_in_opening = true;
  fake_now = 5000;
  src->timer(500);  // sends the request
  ASSERT_EQ(src->state(), zorvi::source_opening);
  src->timer(500);  // the first tick in state 1 starts the count
  fake_now = 35000;
  src->timer(500);
  EXPECT_EQ(src->state(), zorvi::source_opening);
  EXPECT_EQ(ctx.error(), 0);
  fake_now = 35001;
  EXPECT_EQ(src->timer(500), -1);
  EXPECT_EQ(src->state(), zorvi::source_given_up);
  EXPECT_EQ(ctx.error(), static_cast<int>(0xFFFF07D3u));
  src->set_host(nullptr);

  // A play that failed otherwise gives the source up at the next tick.
  zorvi::play_context failed;
  failed.set_error_code_once(-1);
  auto other = opened({10});
  other->set_host(&failed);
  EXPECT_EQ(other->timer(500), -1);
  EXPECT_EQ(other->state(), zorvi::source_given_up);
  other->set_host(nullptr);
}

TEST_F(OnlineSourceBase, SchedulerAsksOnceForTheMissingRunUntilItIsTaken) {
  auto src = opened({100, 100});
  src->refuse_downloads = 2;
  for (int tick = 1; tick <= 3; ++tick) {
    src->timer(500);
    EXPECT_EQ(src->download_calls, tick);
  }
  EXPECT_EQ(src->get_segment_cache(0)->st, 1);
  src->timer(500);  // in flight: nothing more
  EXPECT_EQ(src->download_calls, 3);

  put(*src, 0, 0, 99);
  EXPECT_EQ(src->timer(500), 0);  // complete: the writer moves on
  EXPECT_EQ(src->writer_segment(), 1);
  // The step it posted for the next segment has run (else it could take the
  // end of the input from the tick below).
  zorvi::call_on_io_thread(src->io_service(), [] {});
  put(*src, 1, 0, 99);
  EXPECT_EQ(src->timer(500), AVERROR_EOF);
  EXPECT_EQ(src->writer_segment(), 2);
  EXPECT_EQ(src->timer(500), -1);
  EXPECT_EQ(src->download_position(), 200);
}

TEST_F(OnlineSourceBase, WindowOfModeZeroWaitsForTheReader) {
  zorvi::play_context play;
  auto src = opened({10, 10, 10, 10});
  src->set_host(&play);
  src->writer_segment_ = 2;
  EXPECT_EQ(src->timer(500), -1);
  EXPECT_EQ(src->download_calls, 0);
  src->set_segment_nth(1);
  src->timer(500);
  EXPECT_EQ(src->download_calls, 1);
  EXPECT_EQ(src->cached_segments_copy(), (std::deque<int>{2}));
  // A resolution switch empties the window once.
  play.downloads().resolution_switched = true;
  EXPECT_EQ(src->timer(500), -1);
  EXPECT_TRUE(src->cached_segments_copy().empty());
  EXPECT_FALSE(play.downloads().resolution_switched);
  src->set_host(nullptr);
}

// The console's "rapid_mode" and "vswitch_resolution" ask the play they
// reach; its sources' scheduler takes them from there, and a later play
// starts without them.
TEST_F(OnlineSourceBase, ConsoleRequestsReachTheSchedulerThroughTheirPlayOnly) {
  auto command = [](const std::shared_ptr<zorvi::play_context>& play, std::vector<std::string> tokens) {
    std::ostringstream out;
    EXPECT_EQ(zorvi::handle_engine_command(play, tokens, out), 0) << tokens[0];
  };
  auto first = std::make_shared<zorvi::play_context>();
  auto src = opened({10, 10, 10});
  src->set_host(first.get());
  EXPECT_EQ(src->timer(500), 0);
  EXPECT_EQ(src->rapid_state(), zorvi::rapid_off);
  ASSERT_EQ(src->cached_segments_copy(), (std::deque<int>{0}));

  command(first, {"rapid_mode"});
  command(first, {"vswitch_resolution", "hd2"});
  EXPECT_EQ(src->timer(500), -1);                     // the window starts over and nothing is fetched
  EXPECT_EQ(src->rapid_state(), zorvi::rapid_whole);  // a small stream: every segment is kept
  EXPECT_TRUE(src->cached_segments_copy().empty());
  src->timer(500);  // the switch was taken once
  EXPECT_EQ(src->cached_segments_copy(), (std::deque<int>{0}));
  // A switch that the play's sources never took, at the play's end.
  command(first, {"vswitch_resolution", "mp4"});
  src->set_host(nullptr);
  first.reset();

  auto later = std::make_shared<zorvi::play_context>();
  auto next = opened({10, 10, 10});
  next->set_host(later.get());
  EXPECT_EQ(next->timer(500), 0);
  EXPECT_EQ(next->download_calls, 1);
  EXPECT_EQ(next->rapid_state(), zorvi::rapid_off);
  EXPECT_EQ(next->cached_segments_copy(), (std::deque<int>{0}));
  next->set_host(nullptr);
}

TEST_F(OnlineSourceBase, RapidModeWithoutTheAcceleratorCleansOnlyWhenAReadAsks) {
  velor_test::Scoped_Env shm("VELOR_ACCELERATOR_SHM", "/velor-online-test-" + std::to_string(getpid()));
  zorvi::play_context play;
  play.downloads().rapid_mode = true;
  auto src = opened(std::vector<int64_t>(12, 40 << 20));  // 480 MiB: rapid state 1
  src->set_host(&play);
  src->byte_rate_ = 4 << 20;  // the largest window ahead: the writer's segment is within it
  {
    std::lock_guard<std::recursive_mutex> g(src->lock);
    src->cached_segments = {0, 1, 2, 3, 4, 5, 6, 7};
  }
  src->writer_segment_ = 8;
  src->set_segment_nth(7);
  EXPECT_EQ(src->timer(500), -1);  // eight segments and no accelerator: hold
  EXPECT_EQ(src->rapid_state(), 1);
  EXPECT_EQ(src->download_calls, 0);

  put(*src, 7, 0, 99);
  unsigned char buf[10];
  int got = 0;
  EXPECT_EQ(src->read(buf, 10, got), 1);
  src->timer(500);  // the read asked: the last one behind the reader goes, the writer's comes in
  EXPECT_EQ(src->cached_segments_copy(), (std::deque<int>{0, 1, 2, 3, 4, 5, 7, 8}));
  EXPECT_EQ(src->download_calls, 1);
  src->set_host(nullptr);
  shm_unlink(zorvi::accelerator_shm_name().c_str());
}

TEST_F(OnlineSourceBase, ReadyWhenEnoughIsCachedForTheAskedSeconds) {
  auto src = opened(std::vector<int64_t>(10, 1024000));  // 10240000 bytes in 100 s
  put(*src, 0, 0, 99);
  EXPECT_EQ(src->is_data_ready(0, 3), 0);  // 100 against 3 s at 102400 bytes/s
  EXPECT_EQ(src->is_data_ready(307099, 3), 0);
  EXPECT_EQ(src->is_data_ready(307100, 3), 1);
  EXPECT_EQ(src->is_data_ready(204700, 0), 1);  // at least 200 KiB
  int cached = -1;
  EXPECT_EQ(src->check_cache(0, 50, cached), 0);
  EXPECT_EQ(cached, 50);
  EXPECT_EQ(src->check_cache(10, 0, cached), -22);
  put(*src, 0, 100, 1023999);
  EXPECT_EQ(src->is_data_ready(0, 3), 1);  // the rest of the segment is there

  auto unknown = make({10});
  EXPECT_EQ(unknown->is_data_ready(1 << 30, 0), 0);  // no play list: sizes unknown
}

TEST_F(OnlineSourceBase, SegmentLinesGiveThePlayClockNotThePosition) {
  zorvi::play_context play;
  velor_test::status_lines lines;
  auto src = opened({10, 20, 30});
  src->set_host(&play);
  // Before the first sound the play has no clock: 0, never "nan".
  put(*src, 0, 0, 9);
  src->timer(500);
  EXPECT_TRUE(lines.has("ID_SEG: evid fake seg 0 rt 0.0ms evt 3004 sp 0 st 0\n")) << lines.text();

  // The position (the last picture or sound handed out) lags the clock.
  play.external_clock_.set_paused(true);  // the master without an audio stream
  play.external_clock_.set(12.5, 0);
  play.video_render.last_shown_pts = 3.0;
  play.audio_render.audio_position = 3.0;
  put(*src, 1, 0, 19);
  src->timer(500);
  EXPECT_TRUE(lines.has("ID_SEG: evid fake seg 1 rt 12500.0ms evt 3004 sp 0 st 0\n")) << lines.text();
  src->set_host(nullptr);
}

TEST_F(OnlineSourceBase, OpenWaitsForTheTimerWithinItsLimit) {
  auto src = make({10});
  auto request = open_request("");
  EXPECT_EQ(src->open(request, 100), -1);
  src->hold_in_opening = true;
  src->timer(500);
  request = open_request("fake://media");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(src->open(request, 50), -138);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  EXPECT_TRUE(request->timed_out());
  EXPECT_EQ(request->result(), -138);

  zorvi::play_context ctx;
  ctx.user.stop_request = 1;
  src->set_host(&ctx);
  request = open_request("fake://media");
  EXPECT_EQ(src->open(request, 0), 0);  // no limit, but the play stopped
  src->set_host(nullptr);

  // The play list comes while the demuxer waits without a limit.
  boost::asio::post(*io.pool.get_io_service(0), [src] { src->finish_open(); });
  request = open_request("fake://media");
  EXPECT_EQ(src->open(request, 0), 0);
  EXPECT_EQ(src->state(), zorvi::source_open);

  // A failed open is retried by the timer, so the wait goes on; ended by the
  // play's stop, it reports the failure.
  auto failed = make({10});
  failed->fail_opens = 1;
  failed->timer(500);
  ASSERT_EQ(failed->state(), zorvi::source_open_failed);
  failed->set_host(&ctx);
  request = open_request("fake://media");
  EXPECT_EQ(failed->open(request, 0), -1);
  failed->set_host(nullptr);
}

TEST_F(OnlineSourceBase, RecordsConnectionsAndRanges) {
  auto src = opened({10, 20});
  zorvi::segment_info record;
  EXPECT_EQ(src->get_segment(1, record), 0);
  EXPECT_EQ(record.size, 20);
  EXPECT_EQ(record.offset, 10);
  EXPECT_EQ(src->get_segment(2, record), -34);
  EXPECT_EQ(src->get_segment(-1, record), -34);
  EXPECT_EQ(src->update_segment_size(1, 25), 0);
  EXPECT_EQ(src->update_segment_size(2, 25), -22);
  int64_t size = 0;
  src->set_segment_nth(1);
  EXPECT_EQ(src->size(size), 0);
  EXPECT_EQ(size, 25);
  src->set_segment_start(12.5);
  EXPECT_DOUBLE_EQ(src->segment_start(), 12.5);
  EXPECT_EQ(src->segment_for_time(15), 1);

  std::shared_ptr<zorvi::http_connection> conn;
  EXPECT_EQ(src->set_connection(2, conn), -1);
  EXPECT_EQ(src->get_connection(-1, conn), -1);
  EXPECT_EQ(src->release_connection(5, conn), -1);
  EXPECT_EQ(src->request_range(0, 5, 4), -1);
  EXPECT_EQ(src->request_range(-1, 0, 4), -1);
  EXPECT_EQ(src->set_cache_dump_path(0, ""), -1);

  std::shared_ptr<zorvi::buffer> slot;
  EXPECT_EQ(src->assign_locked(slot, nullptr), -22);
  auto reply = std::make_shared<zorvi::buffer>();
  reply->sputn("{\"ok\":1}", 8);
  EXPECT_EQ(src->assign_locked(slot, reply), 0);
  std::ostringstream printed;
  EXPECT_EQ(src->print_buffer(printed, slot), 0);
  EXPECT_EQ(src->print_buffer(printed, nullptr), -11);
  EXPECT_EQ(printed.str(), "{\"ok\":1}\nnull\n");
}

TEST_F(OnlineSourceBase, DumpsItsStateForTheConsole) {
  auto src = opened({10, 20});
  {
    std::lock_guard<std::recursive_mutex> g(src->lock);
    src->video_info_.title = "clip";
    src->preload_bits = {true, false};
  }
  std::ostringstream out;
  EXPECT_EQ(src->dump({}, out), 0);
  EXPECT_EQ(out.str(),
            "Available commands:\n\tdump source metainfo\n\tdump source ca [seg_nth]\n\tdump source cache [seg_nth]\n"
            "-------------------------------------------------\n"
            "\tres fake://media \tevid fake \n\tpst  \tpsc h264 \n\tpwd  \n\trd #0 0 \n\twr #0 0 \n"
            "\tsegs 2 \tdura 20\tsize 30 \n\t\tno 0 t 0-9 fs 10\n\t\tno 1 t 10-19 fs 20\n\ttitle clip\n"
            "\tpreload 1 0\n");
  out.str("");
  EXPECT_EQ(src->dump({"ca", "7"}, out), -34);
  EXPECT_EQ(out.str(), "\tOut of range\n");
  out.str("");
  EXPECT_EQ(src->dump({"ca", "1"}, out), 0);
  EXPECT_EQ(out.str().rfind("seg 1 [0, 19]", 0), 0u) << out.str();
  out.str("");
  EXPECT_EQ(src->dump({"cache"}, out), 0);
  EXPECT_EQ(out.str(), "\tdump_cache returns 0\n");
  out.str("");
  EXPECT_EQ(src->dump({"metainfo"}, out), 0);
  EXPECT_EQ(out.str(), "");
}

}  // namespace
