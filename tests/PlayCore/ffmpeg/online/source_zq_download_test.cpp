// The online source base end to end: a derived source downloads its segments
// over HTTP from a loopback fake while a reader thread reads them, the
// timer ticking on the I/O thread as the play context would drive it.
#include "tests/PlayCore/ffmpeg/online/support/fake_online_source.h"
#include "tests/PlayCore/ffmpeg/online/support/source_driver.h"

#include "PlayCore/ffmpeg/play/play_context.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_service.h"

#include <gtest/gtest.h>

#include <boost/asio/post.hpp>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using velor_test::fake_online_source;
using velor_test::fake_reply;

std::string pattern(size_t size, int seed) { return velor_test::pattern_bytes(size, seed); }
fake_reply ranged(const std::string& body) { return velor_test::ranged_reply(body); }

class OnlineDownload : public ::testing::Test {
 protected:
  void TearDown() override {
    stop_ticking();
    if (src) {
      auto request = std::make_shared<zorvi::source_async_close_ctx>();
      src->close(request, 0);
      src.reset();
    }
  }

  // Segments with these bodies; each served whole or by range unless a
  // route was scripted before.
  void make_source(const std::vector<std::string>& segment_bodies) {
    bodies = segment_bodies;
    for (size_t n = 0; n < bodies.size(); ++n) {
      if (!scripted(n)) fake.on("GET", "/seg/" + std::to_string(n), {ranged(bodies[n])});
    }
    src = std::make_shared<fake_online_source>(bodies, fake.port());
    src->set_io_pool(&io.pool);
  }
  bool scripted(size_t n) const { return n < custom.size() && custom[n]; }
  void script(size_t n, std::vector<fake_reply> replies) {
    if (custom.size() <= n) custom.resize(n + 1);
    custom[n] = true;
    fake.on("GET", "/seg/" + std::to_string(n), std::move(replies));
  }

  void start_ticking() { ticker.start(src, *io.pool.get_io_service(0)); }
  void stop_ticking() { ticker.stop(); }

  void open() {
    auto request = std::make_shared<zorvi::source_async_open_ctx>();
    request->url = src->url();
    ASSERT_EQ(src->open(request, 10000), 0);
    ASSERT_EQ(src->state(), zorvi::source_open);
  }

  std::string read_bytes(size_t n) { return velor_test::read_source_bytes(*src, n); }
  std::string read_segment(int n) { return velor_test::read_source_segment(*src, n, bodies[n].size()); }

  std::vector<std::string> ranges_asked(const std::string& path) const {
    std::vector<std::string> out;
    for (const auto& r : fake.requests()) {
      if (r.path == path) out.push_back(r.header("Range"));
    }
    return out;
  }

  velor_test::fake_service fake;
  zorvi::play_context ctx;  // outlives the I/O thread that runs the source's work
  velor_test::io_pool_fixture io;
  std::vector<std::string> bodies;
  std::vector<bool> custom;
  std::shared_ptr<fake_online_source> src;
  velor_test::source_ticker ticker;
};

TEST_F(OnlineDownload, ReadsEverySegmentWhileTheWindowFollowsTheReader) {
  make_source({pattern(150000, 1), pattern(90001, 2), pattern(200000, 3), pattern(5000, 4)});
  src->set_host(&ctx);
  start_ticking();
  open();
  for (int n = 0; n < 4; ++n) EXPECT_EQ(read_segment(n), bodies[n]) << "segment " << n;

  unsigned char byte;
  int count = 0;
  EXPECT_LT(src->read(&byte, 1, count), 0);  // past the last byte of the last segment
  // Mode 0 keeps at most two segments besides the reader's.
  EXPECT_LE(src->cached_segments_copy().size(), 3u);
  EXPECT_TRUE(velor_test::eventually([&] { return src->writer_segment() == 4; }));
  EXPECT_EQ(src->download_position(), src->total_size());
  for (int n = 0; n < 4; ++n) EXPECT_EQ(ranges_asked("/seg/" + std::to_string(n)).size(), 1u) << n;
  // Arriving bytes hold off the play context's buffering time-out.
  EXPECT_NE(ctx.timer.last_progress, -1);
}

TEST_F(OnlineDownload, ASegmentThatFailsIsFetchedAgainFromWhereItStopped) {
  const std::string middle = pattern(120000, 7);
  fake_reply cut = ranged(middle);
  cut.cut_after = 100000;  // the connection hands bytes over a read (32 KiB) at a time
  script(1, {fake_reply(500, "busy"), cut, ranged(middle)});
  make_source({pattern(40000, 6), middle, pattern(30000, 8)});
  start_ticking();
  open();
  for (int n = 0; n < 3; ++n) EXPECT_EQ(read_segment(n), bodies[n]) << "segment " << n;

  const std::vector<std::string> asked = ranges_asked("/seg/1");
  ASSERT_GE(asked.size(), 3u);
  EXPECT_EQ(asked[0], "bytes=0-119999");
  EXPECT_EQ(asked[1], "bytes=0-119999");
  // The third request starts at the first byte the cut reply did not bring.
  const std::string& resumed = asked[2];
  ASSERT_EQ(resumed.rfind("bytes=", 0), 0u) << resumed;
  const long long from = std::stoll(resumed.substr(6));
  EXPECT_GT(from, 0);
  EXPECT_LE(from, 100000);
}

// A server that ignores the range sends a segment whole, without a length,
// up to its close. A close before the segment's end leaves the rest to the
// next request, which asks for it by range.
TEST_F(OnlineDownload, ASegmentSentWithoutALengthEndsAtTheClose) {
  const std::string first = pattern(70000, 11), middle = pattern(120000, 12);
  fake_reply whole(200, first);
  whole.length = false;
  fake_reply cut(200, middle);
  cut.length = false;
  cut.cut_after = 50000;
  script(0, {whole});
  script(1, {cut, ranged(middle)});
  make_source({first, middle});
  start_ticking();
  open();
  for (int n = 0; n < 2; ++n) EXPECT_EQ(read_segment(n), bodies[n]) << "segment " << n;
  EXPECT_EQ(ranges_asked("/seg/0"), (std::vector<std::string>{"bytes=0-69999"}));
  EXPECT_EQ(ranges_asked("/seg/1"), (std::vector<std::string>{"bytes=0-119999", "bytes=50000-119999"}));
}

TEST_F(OnlineDownload, ASeekIntoBytesNotFetchedYetRestartsTheDownloadThere) {
  const std::string slow = pattern(400000, 9);
  fake_reply drip = ranged(slow);
  drip.drip_bytes = 2048;
  drip.drip_ms = 20;  // about 4 s for the whole segment
  script(0, {drip});
  make_source({slow, pattern(1000, 10)});
  start_ticking();
  open();
  EXPECT_EQ(read_bytes(1000), slow.substr(0, 1000));

  int64_t pos = -1;
  ASSERT_EQ(src->seek(pos, 300000, 0), 0);
  EXPECT_EQ(pos, 300000);
  EXPECT_EQ(read_bytes(50000), slow.substr(300000, 50000));
  const std::vector<std::string> asked = ranges_asked("/seg/0");
  ASSERT_GE(asked.size(), 2u);
  EXPECT_EQ(asked[0], "bytes=0-399999");
  EXPECT_EQ(asked[1], "bytes=300000-399999");
  // The first download gave way to the second.
  EXPECT_TRUE(velor_test::eventually([&] { return fake.connections_open() <= 1; }));
}

TEST_F(OnlineDownload, SegmentsReadOutOfOrderArriveWhole) {
  ctx.downloads().rapid_mode = true;  // small stream: every segment is kept
  make_source({pattern(60000, 11), pattern(80000, 12), pattern(70000, 13)});
  src->set_host(&ctx);
  start_ticking();
  open();
  EXPECT_EQ(read_segment(2), bodies[2]);
  EXPECT_EQ(read_segment(0), bodies[0]);
  EXPECT_EQ(read_segment(1), bodies[1]);
  EXPECT_EQ(src->rapid_state(), 2);
  EXPECT_EQ(src->cached_segments_copy().size(), 3u);
}

TEST_F(OnlineDownload, CloseWhileDownloadsRunStopsThemAndTheSourceOpensAgain) {
  const std::string big = pattern(2000000, 14);
  fake_reply drip = ranged(big);
  drip.drip_bytes = 1024;
  drip.drip_ms = 10;
  script(0, {drip});
  make_source({big});
  start_ticking();
  open();
  EXPECT_EQ(read_bytes(5000), big.substr(0, 5000));
  ASSERT_TRUE(fake.wait_for_connections_open(1));

  stop_ticking();  // no tick opens it again before the checks
  auto request = std::make_shared<zorvi::source_async_close_ctx>();
  request->set_wait(true);
  EXPECT_EQ(src->close(request, 1), 0);
  EXPECT_EQ(src->state(), zorvi::source_closed);
  EXPECT_EQ(src->read_offset(), 0);
  EXPECT_EQ(src->writer_segment(), 0);
  EXPECT_TRUE(velor_test::eventually([&] { return fake.connections_open() == 0; }));
  EXPECT_EQ(src->close(request, 0), -22);  // not open any more

  // The next tick opens again and the bytes come from the start.
  start_ticking();
  open();
  EXPECT_EQ(read_bytes(3000), big.substr(0, 3000));
}

TEST_F(OnlineDownload, AbortReleasesAReadBlockedOnASilentServer) {
  fake_reply silent;
  silent.silent = true;
  script(0, {silent});
  make_source({pattern(10000, 15)});
  start_ticking();
  open();
  std::thread aborter([&] {
    fake.wait_for_connections_open(1);
    src->abort();
  });
  unsigned char buf[100];
  int count = -1;
  EXPECT_EQ(src->read(buf, sizeof buf, count), 0);
  EXPECT_EQ(count, 0);
  aborter.join();
}

}  // namespace
