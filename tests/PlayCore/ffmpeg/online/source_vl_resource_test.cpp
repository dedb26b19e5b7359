// The main online source against a loopback fake of the video service: the
// play list of either interface, segment addresses that answer with a
// delivery address, ranged downloads from it, the accelerator's proxy and
// the fall-back past it, and the service's refusals reaching the play.
#include "PlayCore/ffmpeg/online/source_vl_resource.h"

#include "PlayCore/ffmpeg/core/config.h"
#include "PlayCore/ffmpeg/net/cache_aggregation.h"
#include "PlayCore/ffmpeg/net/service_constants.h"
#include "PlayCore/ffmpeg/play/play_context.h"
#include "PlayCore/ffmpeg/play/source_factory.h"
#include "PlayCore/ffmpeg/source/source_file.h"
#include "tests/PlayCore/ffmpeg/online/support/accelerated.h"
#include "tests/PlayCore/ffmpeg/online/support/fake_online_source.h"
#include "tests/PlayCore/ffmpeg/online/support/hosting_play.h"
#include "tests/PlayCore/ffmpeg/online/support/source_driver.h"
#include "tests/PlayCore/ffmpeg/online/support/vl_replies.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_service.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <boost/asio/post.hpp>

#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using velor_test::fake_reply;
using velor_test::Scoped_Env;

class vl_source : public zorvi::source_vl_resource {
 public:
  using source_vl_resource::accelerator_failures;
  using source_vl_resource::lock;
  using source_vl_resource::video_info_;
};

std::string pattern(size_t size, int seed) { return velor_test::pattern_bytes(size, seed); }
fake_reply ranged(const std::string& body) { return velor_test::ranged_reply(body); }

class VlSource : public ::testing::Test {
 protected:
  void SetUp() override {
    bodies = {pattern(70000, 1), pattern(50001, 2), pattern(30000, 3)};
    for (size_t n = 0; n < bodies.size(); ++n) {
      velor_test::vl_seg seg{10000, static_cast<int64_t>(bodies[n].size()), "k" + std::to_string(n)};
      reply.streams.resize(1);
      reply.streams[0].segs.push_back(seg);
    }
    reply.seconds = 30;
  }
  void TearDown() override {
    stop_ticking();
    if (src) {
      auto request = std::make_shared<zorvi::source_async_close_ctx>();
      src->close(request, 0);
      src.reset();
    }
    zorvi::config& cfg = *zorvi::config::instance();
    cfg.acc = 0;
    cfg.accpreload = 0;
    cfg.client_pt = 0;
  }

  // The path of segment n's address (its query aside).
  std::string flashpath(int n) const {
    char fid[64];
    std::snprintf(fid, sizeof fid, "03000201%02XABCDEF0123456789", n);
    return "/player/getFlvPath/sid/4711_0" + std::to_string(n) + "/st/mp4/fileid/" + fid;
  }
  // Segment n's address answers with its delivery address, and that serves it by range.
  void serve_segments() {
    for (size_t n = 0; n < bodies.size(); ++n) {
      const std::string cdn = "/cdn/" + std::to_string(n);
      if (n % 2 == 0) {
        fake.on("GET", flashpath(static_cast<int>(n)), {fake_reply(302, "", {{"Location", fake.url(cdn)}})});
      } else {
        fake.on("GET", flashpath(static_cast<int>(n)),
                {fake_reply(200, R"([{"server":")" + fake.url(cdn) + R"("}])", {{"Content-Type", "text/json"}})});
      }
      if (!scripted_cdn) fake.on("GET", cdn, {ranged(bodies[n])});
    }
  }

  void make_source(const std::string& location) {
    src = std::make_shared<vl_source>();
    src->set_url(location);
    src->set_io_pool(&io.pool);
    src->set_host(&ctx);
  }
  void start_ticking() { ticker.start(src, *io.pool.get_io_service(0)); }
  void stop_ticking() { ticker.stop(); }
  void open() {
    start_ticking();
    auto request = std::make_shared<zorvi::source_async_open_ctx>();
    request->url = src->url();
    ASSERT_EQ(src->open(request, 10000), 0);
    ASSERT_EQ(src->state(), zorvi::source_open);
  }
  // Segment 0's delivery address answers with `replies`, the others' by
  // range; the source of "vlseg://XMTIz?st=mp4" is open.
  void open_with_first_delivery(std::vector<fake_reply> replies) {
    scripted_cdn = true;
    fake.on("GET", "/cdn/0", std::move(replies));
    for (size_t n = 1; n < bodies.size(); ++n) fake.on("GET", "/cdn/" + std::to_string(n), {ranged(bodies[n])});
    fake.on("GET", "/play/get.json", {fake_reply(200, reply.text())});
    serve_segments();
    make_source("vlseg://XMTIz?st=mp4");
    open();
  }
  std::string read_segment(int n) { return velor_test::read_source_segment(*src, n, bodies[n].size()); }
  std::vector<velor_test::fake_request> requests_to(const std::string& prefix) const {
    std::vector<velor_test::fake_request> out;
    for (const auto& r : fake.requests()) {
      if (r.path.compare(0, prefix.size(), prefix) == 0) out.push_back(r);
    }
    return out;
  }

  velor_test::fake_service fake;
  Scoped_Env playlist_host{"VELOR_VL_PLAYLIST_HOST", fake.host()};
  Scoped_Env flashpath_host{"VELOR_VL_FLASHPATH_HOST", fake.host()};
  zorvi::play_context ctx;  // outlives the I/O thread that runs the source's work
  std::vector<std::unique_ptr<zorvi::play_context>> plays;
  velor_test::io_pool_fixture io;
  std::vector<std::string> bodies;
  velor_test::vl_current_reply reply;
  bool scripted_cdn = false;
  std::shared_ptr<vl_source> src;
  velor_test::source_ticker ticker;
};

TEST_F(VlSource, PlaysEverySegmentFromThePlayListThroughItsDeliveryAddress) {
  fake_reply playlist(200, reply.text());
  playlist.chunked = 97;  // the reply handler runs per chunk; only the whole reply is read
  fake.on("GET", "/play/get.json", {playlist});
  serve_segments();
  make_source("vlseg://XMTIz?st=mp4&token=T1&sc=h265");
  open();
  EXPECT_EQ(src->segment_count(), 3);
  EXPECT_EQ(src->total_size(), 150001);
  for (int n = 0; n < 3; ++n) EXPECT_EQ(read_segment(n), bodies[n]) << "segment " << n;

  const auto asked = requests_to("/play/get.json");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].query.find("vid=XMTIz&streamcoding=h265&ct=11&ran="), std::string::npos) << asked[0].query;
  for (int n = 0; n < 3; ++n) {
    const auto resolved = requests_to(flashpath(n));
    ASSERT_EQ(resolved.size(), 1u) << n;
    EXPECT_EQ(resolved[0].query.rfind("K=k" + std::to_string(n) + "&hd=1&ts=10&ypp=0&ctype=11&ev=1&token=tok9", 0),
              0u)
        << resolved[0].query;
    const auto fetched = requests_to("/cdn/" + std::to_string(n));
    ASSERT_EQ(fetched.size(), 1u) << n;
    EXPECT_EQ(fetched[0].header("Range"), "bytes=0-" + std::to_string(bodies[n].size() - 1));
  }
  std::ostringstream info;
  src->print_info(info);
  EXPECT_EQ(info.str().rfind("ID_PLAYLIST: \n", 0), 0u);
  EXPECT_NE(info.str().find("mp4hd"), std::string::npos);
  EXPECT_EQ(ctx.error(), 0);
}

// "vswitch_resolution hd2" during a play of "vlseg://X?st=mp4": the play
// switches its source, and the demuxer's reopen reads the held reply for
// the new type instead of asking the service again.
TEST_F(VlSource, AStreamTypeSwitchOfThePlayReadsTheHeldReplyAgain) {
  velor_test::vl_stream hd2;
  hd2.name = "mp4hd2";
  const std::string hd2_body = pattern(40000, 9);
  hd2.segs.push_back({30000, static_cast<int64_t>(hd2_body.size()), "h0"});
  reply.streams.push_back(hd2);
  fake.on("GET", "/play/get.json", {fake_reply(200, reply.text())});
  serve_segments();
  const std::string hd2_path = "/player/getFlvPath/sid/4711_00/st/flv/fileid/0300020100ABCDEF0123456789";
  fake.on("GET", hd2_path, {fake_reply(302, "", {{"Location", fake.url("/cdn/hd2")}})});
  fake.on("GET", "/cdn/hd2", {ranged(hd2_body)});
  velor_test::status_lines status;
  velor_test::hosting_play play;
  src = std::make_shared<vl_source>();
  src->set_io_pool(&io.pool);
  play.give(src);
  ASSERT_EQ(play.open("vlseg://XMTIz?st=mp4", 0), 0);  // a new location: the play reopens
  start_ticking();
  ASSERT_EQ(play.open_reader(10000), 0);
  EXPECT_EQ(src->segment_count(), 3);
  EXPECT_TRUE(status.has("ID_DURATION: 30.0 seconds.")) << status.text();
  EXPECT_EQ(read_segment(1), bodies[1]);

  play.audio_render.audio_position = 12.5;
  EXPECT_EQ(play.switch_resolution("hd2"), 0);  // what the command does
  EXPECT_EQ(play.user.source_interrupted, 1);
  ASSERT_EQ(play.reopen_reader(10000), 0);  // what the demux thread does then
  EXPECT_DOUBLE_EQ(play.user.start_position, 12.5);  // where the reopened demuxer seeks
  EXPECT_EQ(requests_to("/play/get.json").size(), 1u);
  EXPECT_EQ(src->requested_type(), "hd2");
  ASSERT_EQ(src->segment_count(), 1);
  EXPECT_EQ(velor_test::read_source_segment(*src, 0, hd2_body.size()), hd2_body);
  EXPECT_TRUE(status.has("ID_CONTINUANCE: 30.0 seconds.")) << status.text();
  EXPECT_EQ(play.error(), 0);
}

// A location's options are its play's: "ss" is where that play starts, and
// what the source set in the engine's settings comes back when another
// location replaces it or the play ends. Nothing reaches a later play.
TEST_F(VlSource, ALocationsOptionsHoldForItsOwnPlayOnly) {
  fake.on("GET", "/play/get.json", {fake_reply(200, reply.text())});
  zorvi::config& cfg = *zorvi::config::instance();
  const double ss = cfg.ss;
  const int render_mode = cfg.render_mode;
  const std::string options = "vlseg://XMTIz?ss=12.5&use_cache_proxy=1&client=pt&render_mode=3";
  auto expect_settings_as_before = [&] {
    EXPECT_EQ(cfg.ss, ss);
    EXPECT_EQ(cfg.client_pt, 0);
    EXPECT_EQ(cfg.render_mode, render_mode);
  };
  for (const bool replaced : {true, false}) {
    SCOPED_TRACE(replaced ? "another location replaces it" : "the play ends");
    auto play = std::make_unique<velor_test::hosting_play>();
    src = std::make_shared<vl_source>();
    src->set_io_pool(&io.pool);
    play->give(src);
    ASSERT_EQ(play->open(options, 0), 0);
    start_ticking();
    ASSERT_EQ(play->open_reader(10000), 0);
    EXPECT_DOUBLE_EQ(play->user.start_position, 12.5);
    EXPECT_EQ(cfg.ss, ss);
    EXPECT_TRUE(play->downloads().rapid_mode);
    EXPECT_EQ(cfg.client_pt, 1);
    EXPECT_EQ(cfg.render_mode, 3);
    stop_ticking();
    if (replaced) {
      ASSERT_EQ(play->open("/no/such/clip.mp4", 0), 0);
      EXPECT_DOUBLE_EQ(play->user.start_position, -1.0);
      EXPECT_FALSE(play->downloads().rapid_mode);
    } else {
      play.reset();
    }
    expect_settings_as_before();
    play.reset();
    src.reset();
    EXPECT_DOUBLE_EQ(zorvi::play_context().user.start_position, -1.0);  // the next play starts at the start
  }
}

// "dump source cache" writes a segment to a file named after its file id:
// only a plain name inside the engine's folder.
TEST_F(VlSource, AFileIdThatIsNoPlainNameGetsNoDumpFile) {
  const std::pair<std::string, std::string> cases[] = {
      {"0300020100ABCDEF0123456789", "0300020100ABCDEF0123456789"},
      {"../../../../tmp/zorvi-dump", ""},
  };
  for (const auto& c : cases) {
    reply.streams[0].file_id = c.first;
    fake.on("GET", "/play/get.json", {fake_reply(200, reply.text())});
    make_source("vlseg://XMTIz?st=mp4");
    open();
    const std::string path = src->get_segment_cache(0)->get_dump_path();
    if (c.second.empty()) {
      EXPECT_EQ(path, "") << c.first;
    } else {
      EXPECT_EQ(path.substr(path.rfind('/') + 1), c.second);
    }
    TearDown();
  }
}

// A segment larger than the download window: the download runs the window
// ahead of the reader and no farther, follows the reader in steps of at
// least a quarter window, and what the reader left behind is freed.
TEST_F(VlSource, DownloadsStayWithinAWindowAheadOfTheReader) {
  constexpr int64_t MiB = 1 << 20;
  bodies = {pattern(24 * MiB, 5)};
  reply.streams[0].segs = {{3000000, 24 * MiB, "k0"}};  // 3000 s: the smallest window, 16 MiB
  reply.seconds = 3000;
  fake.on("GET", "/play/get.json", {fake_reply(200, reply.text())});
  serve_segments();
  make_source("vlseg://XMTIz?st=mp4");
  open();
  std::shared_ptr<zorvi::cache_aggregation> cache = src->get_segment_cache(0);
  ASSERT_TRUE(velor_test::eventually([&] { return cache->cached_bytes() == 16 * MiB; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // many ticks
  EXPECT_EQ(cache->cached_bytes(), 16 * MiB);
  ASSERT_EQ(requests_to("/cdn/0").size(), 1u);
  EXPECT_EQ(requests_to("/cdn/0")[0].header("Range"), "bytes=0-16777215");

  EXPECT_EQ(velor_test::read_source_bytes(*src, 24 * MiB), bodies[0]);
  // Each request went on where the one before ended, and none came before
  // a quarter of the window was free again.
  const auto fetched = requests_to("/cdn/0");
  int64_t next = 0;
  for (const auto& r : fetched) {
    const std::string range = r.header("Range");
    ASSERT_EQ(range.rfind("bytes=" + std::to_string(next) + "-", 0), 0u) << range;
    const std::string end = range.substr(range.find('-') + 1);
    const int64_t last = end.empty() ? 24 * MiB - 1 : std::stoll(end);
    if (!end.empty() && last < 24 * MiB - 1) {
      EXPECT_GE(last - next + 1, 4 * MiB) << range;
    }
    next = last + 1;
  }
  EXPECT_EQ(next, 24 * MiB);
  // Behind the reader only what a short seek back needs is kept.
  EXPECT_TRUE(velor_test::eventually([&] { return cache->cached_bytes() <= 9 * MiB; })) << cache->cached_bytes();
}

// The play list lists a segment at its size; its delivery address answers
// with a range of 100 GB from byte 0 and sends on and on. The request asks
// for no more than the listed size, the segment stays at that size, nothing
// past it is kept, and the play goes on to the next segments.
TEST_F(VlSource, AReplyThatAnnouncesMoreThanThePlayListKeepsToTheList) {
  fake_reply endless;
  endless.head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-99999999999/100000000000\r\n"
                 "Content-Length: 100000000000\r\n\r\n";
  endless.body = bodies[0];
  endless.filler = velor_test::fake_endless;
  open_with_first_delivery({endless});
  for (int n = 0; n < 3; ++n) EXPECT_EQ(read_segment(n), bodies[n]) << "segment " << n;
  const auto fetched = requests_to("/cdn/0");
  ASSERT_EQ(fetched.size(), 1u);
  EXPECT_EQ(fetched[0].header("Range"), "bytes=0-69999");
  zorvi::segment_info record;
  ASSERT_EQ(src->get_segment(0, record), 0);
  EXPECT_EQ(record.size, 70000);
  EXPECT_EQ(src->get_segment_cache(0)->get_range_end(), 69999);
  // The endless reply was left where its request ended.
  EXPECT_TRUE(velor_test::eventually([&] { return fake.connections_open() == 0; }));
  EXPECT_LE(src->cached_bytes(), 150001);
}

TEST_F(VlSource, AFailedDeliveryIsResolvedAgainAndResumed) {
  fake_reply cut = ranged(bodies[0]);
  cut.cut_after = 40000;
  open_with_first_delivery({fake_reply(500, "busy"), cut, ranged(bodies[0])});
  EXPECT_EQ(read_segment(0), bodies[0]);

  // The 500 cleared the delivery address: the segment address was asked again.
  EXPECT_GE(requests_to(flashpath(0)).size(), 2u);
  const auto fetched = requests_to("/cdn/0");
  ASSERT_GE(fetched.size(), 3u);
  const std::string resumed = fetched.back().header("Range");
  ASSERT_EQ(resumed.rfind("bytes=", 0), 0u) << resumed;
  EXPECT_GT(std::stoll(resumed.substr(6)), 0);
}

TEST_F(VlSource, OlderInterfaceAsksAgainForTheRequestedLanguage) {
  const int seed = 321;
  const std::string first = R"({"data":[{"videoid":"1","vidEncoded":"XMTIz","ep":"x","dvd":{"audiolang":[)"
                            R"({"vid":"XMTIz","lang":"guoyu","langcode":"default"},)"
                            R"({"vid":"XEN","lang":"en","langcode":"english"}]}}]})";
  std::string segs = "[";
  for (size_t n = 0; n < bodies.size(); ++n) {
    segs += (n ? "," : "") + std::string(R"({"no":")") + std::to_string(n) + R"(","seconds":"10","size":")" +
            std::to_string(bodies[n].size()) + R"(","k":"k)" + std::to_string(n) + R"("})";
  }
  segs += "]";
  const std::string second =
      R"({"data":[{"ip":"10.1.2.3","ep":")" + velor_test::vl_service_signed("4711_tok9") +
      R"(","videoid":"2","vidEncoded":"XEN","streamtypes":["flv","mp4"],"seconds":"30","streamsizes":{"mp4":"150001"},)"
      R"("seed":")" + std::to_string(seed) + R"(","streamfileids":{"mp4":")" +
      velor_test::vl_scrambled("0300020100ABCDEF0123456789", seed) + R"("},"segs":{"mp4":)" + segs + "}}]}";
  const std::string base = "/player/getPlayList/VideoIDS/";
  const std::string tail = "/timezone/+08/version/5/source/video";
  fake.on("GET", base + "XMTIz" + tail, {fake_reply(200, first)});
  fake.on("GET", base + "XMTIz,XEN" + tail, {fake_reply(200, second)});
  serve_segments();
  make_source("vlseg://XMTIz?getp=0&lang=en&st=mp4&pwd=secret");
  open();
  EXPECT_EQ(src->segment_count(), 3);
  EXPECT_EQ(read_segment(1), bodies[1]);
  const auto asked = requests_to(base);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].path, base + "XMTIz,XEN" + tail);
  EXPECT_NE(asked[1].query.find("n=3&password=secret&streamcoding=h264"), std::string::npos) << asked[1].query;
}

TEST_F(VlSource, RefusedPlayListsEndThePlayWithTheirWord) {
  struct row {
    const char* what;
    std::string body;
    uint32_t word;
  };
  const row rows[] = {
      {"service error", R"({"data":{"error":{"code":"-202"}}})", 0xFF060FA0u},
      {"no streams", R"({"data":{"video":{}}})", 0xFFFF07D1u},
      {"no JSON", "<html>oops</html>", 0xFF0207D2u},
  };
  for (const row& r : rows) {
    plays.push_back(std::make_unique<zorvi::play_context>());
    zorvi::play_context& play = *plays.back();
    fake.on("GET", "/play/get.json", {fake_reply(200, r.body)});
    auto s = std::make_shared<vl_source>();
    s->set_url("vlseg://XMTIz");
    s->set_io_pool(&io.pool);
    s->set_host(&play);
    boost::asio::post(*io.pool.get_io_service(0), [s] { s->timer(500); });
    EXPECT_TRUE(velor_test::eventually([&] { return play.error() != 0; })) << r.what;
    EXPECT_EQ(static_cast<uint32_t>(play.error()), r.word) << r.what;
    auto close = std::make_shared<zorvi::source_async_close_ctx>();
    s->close(close, 0);
  }
}

TEST_F(VlSource, APlayListBeyondTheReplyLimitFailsTheOpen) {
  fake_reply huge(200, "{\"data\":\"");
  huge.filler = (8u << 20) + 1;  // one byte past what a play-list reply may hold
  fake.on("GET", "/play/get.json", {huge});
  make_source("vlseg://XMTIz");
  boost::asio::post(*io.pool.get_io_service(0), [s = src] { s->timer(500); });
  EXPECT_TRUE(velor_test::eventually([&] { return src->state() == zorvi::source_open_failed; }));
  EXPECT_EQ(ctx.error(), 0);  // the timer asks again until its play-list time-out
}

using VlSourceAccelerated = velor_test::accelerated<VlSource>;

TEST_F(VlSourceAccelerated, FetchesThroughTheProxyAndFallsBackPastIt) {
  fake.on("GET", "/play/get.json", {fake_reply(200, reply.text())});
  serve_segments();
  // The proxy serves segment 0, sends segment 1 to its delivery address and
  // fails segment 2.
  const std::string proxied = "/" + fake.host();
  fake.on("GET", proxied + flashpath(0), {ranged(bodies[0])});
  fake.on("GET", proxied + flashpath(1), {fake_reply(302, "", {{"Location", fake.url("/cdn/1")}})});
  fake.on("GET", proxied + flashpath(2), {fake_reply(503, "")});
  make_source("vlseg://XMTIz?st=mp4");
  open();
  for (int n = 0; n < 3; ++n) EXPECT_EQ(read_segment(n), bodies[n]) << "segment " << n;

  const auto via_proxy = requests_to(proxied + flashpath(0));
  ASSERT_EQ(via_proxy.size(), 1u);
  EXPECT_NE(via_proxy[0].query.find("&ua=TestUA&st=vod&from=p2p"), std::string::npos) << via_proxy[0].query;
  EXPECT_EQ(requests_to("/cdn/0").size(), 0u);
  EXPECT_EQ(requests_to("/cdn/1").size(), 1u);
  EXPECT_EQ(requests_to(flashpath(1)).size(), 0u);  // the proxy named the delivery address
  EXPECT_EQ(requests_to(flashpath(2)).size(), 1u);  // past the proxy: resolved directly
  std::lock_guard<std::recursive_mutex> g(src->lock);
  EXPECT_EQ(src->accelerator_failures.count(0), 0u);
  EXPECT_EQ(src->accelerator_failures[1], 1);
  EXPECT_EQ(src->accelerator_failures[2], 1);
}

TEST(VlSourceFactory, LocationsOfTheServiceGetTheOnlineSource) {
  std::shared_ptr<zorvi::source> made;
  zorvi::create_source("vlseg://XMTIz?st=mp4", made);
  EXPECT_TRUE(std::dynamic_pointer_cast<zorvi::source_vl_resource>(made));
  EXPECT_TRUE(zorvi::is_vl_location(zorvi::vl_video_page_prefix + "XMTIz.html"));
  zorvi::create_source("/videos/vlseg.mp4", made);
  EXPECT_TRUE(std::dynamic_pointer_cast<zorvi::source_file>(made));
  EXPECT_FALSE(zorvi::is_vl_location("http://elsewhere.example/v_show/id_X.html"));
}

}  // namespace
