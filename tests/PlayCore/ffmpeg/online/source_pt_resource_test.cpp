// The sister-service source against a loopback fake of the service: the
// open's two requests and the quality it picks, segment addresses answering
// with the real address (or redirecting), ranged downloads, the accelerator's
// proxy and the way past it, and hostile replies that fail without a crash.
#include "PlayCore/ffmpeg/online/source_pt_resource.h"

#include "PlayCore/ffmpeg/core/config.h"
#include "PlayCore/ffmpeg/play/play_context.h"
#include "PlayCore/ffmpeg/play/source_factory.h"
#include "tests/PlayCore/ffmpeg/online/support/accelerated.h"
#include "tests/PlayCore/ffmpeg/online/support/fake_online_source.h"
#include "tests/PlayCore/ffmpeg/online/support/hosting_play.h"
#include "tests/PlayCore/ffmpeg/online/support/source_driver.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_service.h"

#include <gtest/gtest.h>

#include <boost/asio/post.hpp>

#include <atomic>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using velor_test::fake_reply;
using velor_test::eventually;

class pt_source : public zorvi::source_pt_resource {
 public:
  explicit pt_source(const velor_test::fake_service& fake) {
    item_segs_url_ = fake.url("/segs?iid=");
    item_info_url_ = fake.url("/info?itemCodes=");
    segment_file_url_ = fake.url("/f/");  // the key lands in the path: one route per segment
  }
  using source_pt_resource::lock;
  using source_pt_resource::video_info_;
};

std::string xml_address(const std::string& url) { return "<?xml version=\"1.0\"?><f>" + url + "</f>"; }

class PtSource : public ::testing::Test {
 protected:
  void SetUp() override {
    bodies = {velor_test::pattern_bytes(70000, 1), velor_test::pattern_bytes(50001, 2),
              velor_test::pattern_bytes(30000, 3)};
  }
  void TearDown() override {
    ticker.stop();
    if (src) {
      auto request = std::make_shared<zorvi::source_async_close_ctx>();
      src->close(request, 0);
      src.reset();
    }
    zorvi::config::instance()->acc = 0;
  }

  // Quality 3 holds the segments (listed out of order); 2 and 5 hold decoys.
  std::string segment_list() const {
    std::string list = R"({"2":[{"k":"lo","no":"0","size":"10","seconds":"9000"}],"3":[)";
    const int order[] = {1, 0, 2};
    for (int i = 0; i < 3; ++i) {
      const int n = order[i];
      list += (i ? "," : "") + std::string(R"({"k":"k)") + std::to_string(n) + R"(","no":")" + std::to_string(n) +
              R"(","size":")" + std::to_string(bodies[n].size()) + R"(","seconds":")" + std::to_string(10000 + n) +
              R"(","xid":"x)" + std::to_string(n) + R"("})";
    }
    return list + R"(],"5":[{"k":"hi","no":"0","size":"10","seconds":"9000"}]})";
  }
  std::string segment_path(int n) const { return "/f/id=k" + std::to_string(n) + "&sid=91001&hd=3"; }
  void serve_list() {
    fake_reply info(200, R"({"errno":"0","data":[{"title":"片名","channelId":"c","totalTime":"30003",)"
                         R"("definition":"d","hdType":"1,3"}]})");
    info.chunked = 17;
    fake.on("GET", "/segs", {fake_reply(200, segment_list())});
    fake.on("GET", "/info", {info});
  }
  // Each segment address names its real address, which serves by range.
  void serve_segments() {
    for (int n = 0; n < 3; ++n) {
      fake.on("GET", segment_path(n), {fake_reply(200, xml_address(fake.url("/cdn/" + std::to_string(n))))});
      fake.on("GET", "/cdn/" + std::to_string(n), {velor_test::ranged_reply(bodies[n])});
    }
  }
  void make_source() {
    src = std::make_shared<pt_source>(fake);
    src->set_url(location);
    src->set_io_pool(&io.pool);
    src->set_host(&ctx);
  }
  int open(int limit_ms = 10000) {
    ticker.start(src, *io.pool.get_io_service(0));
    auto request = std::make_shared<zorvi::source_async_open_ctx>();
    request->url = src->url();
    return src->open(request, limit_ms);
  }
  std::string read_segment(int n) { return velor_test::read_source_segment(*src, n, bodies[n].size()); }
  std::vector<velor_test::fake_request> requests_to(const std::string& path) const {
    std::vector<velor_test::fake_request> out;
    for (const auto& r : fake.requests()) {
      if (r.path == path) out.push_back(r);
    }
    return out;
  }
  // No timer ticks from here on: the ones posted already have run.
  void settle() {
    ticker.stop();
    std::atomic<bool> ran{false};
    boost::asio::post(*io.pool.get_io_service(0), [&ran] { ran = true; });
    ASSERT_TRUE(eventually([&] { return ran.load(); }));
  }
  // One range of segment n fetched by hand (the ticker stopped, its real
  // address forgotten): the request once it has failed, or after 10 s.
  std::shared_ptr<zorvi::source_async_read_ctx> download(int n, int64_t first, int64_t last) {
    settle();
    {
      std::lock_guard<std::recursive_mutex> g(src->lock);
      src->video_info_.segments.at(n).cdn_address.clear();
    }
    auto request = std::make_shared<zorvi::source_async_read_ctx>();
    request->segment = n;
    request->first = request->current = first;
    request->last = last;
    request->set_result(1);
    auto source = src;
    boost::asio::post(*io.pool.get_io_service(0), [source, request]() mutable {
      std::shared_ptr<zorvi::source_async_read_ctx> r = request;
      if (source->download_i(r) < 0) request->set_result(-2);
    });
    eventually([&] { return request->result() < 0; }, std::chrono::seconds(10));
    return request;
  }

  velor_test::fake_service fake;
  zorvi::play_context ctx;  // outlives the I/O thread that runs the source's work
  velor_test::io_pool_fixture io;
  std::vector<std::string> bodies;
  std::string location = "ptseg://A1b2?x=1&st=mp4";
  std::shared_ptr<pt_source> src;
  velor_test::source_ticker ticker;
};

TEST_F(PtSource, OpensTheNearestQualityAndPlaysEverySegmentFromItsRealAddress) {
  serve_list();
  serve_segments();
  // Segment 0's address first sends the client to another one.
  fake.on("GET", segment_path(0), {fake_reply(302, "", {{"Location", fake.url("/f/moved0")}})});
  fake.on("GET", "/f/moved0", {fake_reply(200, xml_address(fake.url("/cdn/0")))});
  make_source();
  ASSERT_EQ(open(), 0);
  EXPECT_EQ(src->requested_stream_type(), "3");
  EXPECT_EQ(src->evid(), "A1b2");
  ASSERT_EQ(src->segment_count(), 3);
  EXPECT_EQ(src->total_size(), 150001);
  {
    std::lock_guard<std::recursive_mutex> g(src->lock);
    const auto& s = src->video_info_.segments;
    EXPECT_EQ(s[1].start, 10.0);
    EXPECT_EQ(s[2].start, 20.0);
    EXPECT_EQ(s[2].offset, 120001);
    EXPECT_EQ(s[1].fid, "x1");
  }
  for (int n = 0; n < 3; ++n) EXPECT_EQ(read_segment(n), bodies[n]) << "segment " << n;

  ASSERT_EQ(requests_to("/segs").size(), 1u);
  EXPECT_EQ(requests_to("/segs")[0].query, "iid=A1b2");
  ASSERT_TRUE(eventually([&] { return src->video_info()->title == "片名"; }));
  EXPECT_EQ(requests_to("/info")[0].query, "itemCodes=A1b2");
  for (int n = 0; n < 3; ++n) {
    const auto fetched = requests_to("/cdn/" + std::to_string(n));
    ASSERT_EQ(fetched.size(), 1u) << n;
    EXPECT_EQ(fetched[0].header("Range"), "bytes=0-" + std::to_string(bodies[n].size() - 1)) << n;
    EXPECT_EQ(requests_to(segment_path(n)).size(), 1u) << n;
  }
  {
    std::lock_guard<std::recursive_mutex> g(src->lock);
    EXPECT_EQ(src->video_info_.segments[0].url, fake.url("/f/moved0"));
    EXPECT_EQ(src->video_info_.segments[1].cdn_address, fake.url("/cdn/1"));
  }
  std::ostringstream info;
  src->print_info(info);
  EXPECT_EQ(info.str().rfind("ID_PT_SEGS_INFO: \n{\"2\":", 0), 0u) << info.str();
  EXPECT_NE(info.str().find("ID_PT_VIDEO_INFO: \n{\"errno\""), std::string::npos);
  EXPECT_EQ(ctx.error(), 0);
}

// "vswitch_resolution flv" during a play of "ptseg://X?st=mp4": the
// demuxer's reopen reads the held list for quality 2 instead of asking the
// service again, and says it continues.
TEST_F(PtSource, AStreamTypeSwitchOfThePlayReadsTheHeldListAgain) {
  serve_list();
  serve_segments();
  velor_test::status_lines status;
  velor_test::hosting_play play;
  src = std::make_shared<pt_source>(fake);
  src->set_io_pool(&io.pool);
  play.give(src);
  ASSERT_EQ(play.open(location, 0), 0);  // a new location: the play reopens
  ticker.start(src, *io.pool.get_io_service(0));
  ASSERT_EQ(play.open_reader(10000), 0);
  EXPECT_EQ(src->segment_count(), 3);
  EXPECT_TRUE(status.has("ID_DURATION: 30.0 seconds.")) << status.text();

  EXPECT_EQ(play.switch_resolution("flv"), 0);
  ASSERT_EQ(play.reopen_reader(10000), 0);
  EXPECT_EQ(src->segment_count(), 1);  // quality 2's single segment
  EXPECT_EQ(src->total_size(), 10);
  EXPECT_EQ(requests_to("/segs").size(), 1u);
  EXPECT_TRUE(status.has("ID_CONTINUANCE: 9.0 seconds.")) << status.text();
}

TEST_F(PtSource, LocationsSetTheStreamTypeOrKeepIt) {
  struct {
    std::string location;
    std::string evid;
    std::string type;
  } cases[] = {
      {"ptseg://A1b2", "A1b2", "2"},
      {"ptseg://A1b2?st=hd3", "A1b2", "99"},
      {"ptseg://A1b2?st=flv&st=hd2", "A1b2", "5"},
      {"ptseg://A1b2?x=1", "A1b2", "kept"},
      {"ptseg://?st=7", "", "7"},
  };
  for (const auto& c : cases) {
    location = c.location;
    make_source();
    src->set_stream_type("kept");
    auto request = std::make_shared<zorvi::source_async_open_ctx>();
    request->url = c.location;
    const int r = src->open_i(request);
    EXPECT_EQ(src->evid(), c.evid) << c.location;
    EXPECT_EQ(src->requested_stream_type(), c.type) << c.location;
    if (c.evid.empty()) {
      EXPECT_EQ(r, -1);
    }
  }
}

TEST_F(PtSource, UnusableSegmentListsFailTheOpenAndAreAskedAgain) {
  const std::string cases[] = {
      R"({"3":[{"k":"a","no":"2000000000","size":"10","seconds":"5000"}]})",
      R"({"3":[{"k":"a","no":"0","size":"10","seconds":"5000"},{"k":"b","no":"2","size":"10","seconds":"5000"}]})",
      R"({"3":[{"no":"0","size":"10","seconds":"5000"}]})",
      "{\"3\":" + std::string(100000, '[') + std::string(100000, ']') + "}",
  };
  for (const std::string& list : cases) {
    fake.on("GET", "/segs", {fake_reply(200, list)});
    fake.on("GET", "/info", {fake_reply(200, R"({"errno":"0","data":[{}]})")});
    const size_t asked = requests_to("/segs").size();
    make_source();
    EXPECT_NE(open(600), 0);
    EXPECT_TRUE(src->video_info()->segments.empty());
    EXPECT_GE(requests_to("/segs").size(), asked + 2) << "not asked again";
    TearDown();
  }
}

TEST_F(PtSource, SegmentRepliesThatMustNotBeStored) {
  serve_list();
  serve_segments();
  make_source();
  ASSERT_EQ(open(), 0);
  for (int n = 0; n < 3; ++n) EXPECT_EQ(read_segment(n), bodies[n]) << "segment " << n;
  settle();

  // A segment address that redirects to itself: asked 1 + 5 times, then the request fails.
  fake.on("GET", segment_path(1), {fake_reply(302, "", {{"Location", fake.url(segment_path(1))}})});
  const size_t asked = requests_to(segment_path(1)).size();
  EXPECT_EQ(download(1, 0, 99)->result(), -1);
  EXPECT_EQ(requests_to(segment_path(1)).size() - asked, 6u);

  // A whole-segment reply claiming 10 GB: refused, the size kept, the real address forgotten.
  fake_reply huge(200, "abc");
  huge.head = "HTTP/1.1 200 OK\r\nContent-Length: 10737418240\r\n\r\n";
  huge.close = true;
  fake.on("GET", "/cdn/2", {huge});
  EXPECT_EQ(download(2, 0, 99)->result(), -1);
  EXPECT_EQ(requests_to("/cdn/2").back().header("Range"), "bytes=0-99");
  zorvi::segment_info s;
  src->get_segment(2, s);
  EXPECT_EQ(s.size, 30000);
  EXPECT_EQ(s.cdn_address, "");

  // A real-path answer without "f", and one naming an address with a blank.
  fake.on("GET", segment_path(0), {fake_reply(200, "<g>x</g>"), fake_reply(200, xml_address("http://a b/c"))});
  const size_t fetched = requests_to("/cdn/0").size();
  EXPECT_EQ(download(0, 0, -1)->result(), -1);
  EXPECT_EQ(download(0, 0, -1)->result(), -1);
  EXPECT_EQ(requests_to("/cdn/0").size(), fetched);
}

using PtSourceAccelerated = velor_test::accelerated<PtSource>;

TEST_F(PtSourceAccelerated, TakesOnlyRangedBytesFromTheProxy) {
  serve_list();
  serve_segments();
  // The proxy serves segment 0 by range, answers 200 for segment 1 and
  // redirects segment 2 to its real address.
  const std::string proxied = "/" + fake.host();
  fake.on("GET", proxied + segment_path(0) + "*", {velor_test::ranged_reply(bodies[0])});
  fake.on("GET", proxied + segment_path(1) + "*", {fake_reply(200, bodies[1])});
  fake.on("GET", proxied + segment_path(2) + "*", {fake_reply(302, "", {{"Location", fake.url("/cdn/2")}})});
  make_source();
  ASSERT_EQ(open(), 0);
  for (int n = 0; n < 3; ++n) EXPECT_EQ(read_segment(n), bodies[n]) << "segment " << n;

  std::vector<velor_test::fake_request> via_proxy;
  for (const auto& r : fake.requests()) {
    if (r.path.rfind(proxied, 0) == 0) via_proxy.push_back(r);
  }
  ASSERT_EQ(via_proxy.size(), 3u);
  EXPECT_NE(via_proxy[0].path.find("&ua=TestUA&st=vod&from=p2p"), std::string::npos) << via_proxy[0].path;
  EXPECT_TRUE(requests_to("/cdn/0").empty());
  EXPECT_EQ(requests_to(segment_path(1)).size(), 1u);  // exactly one direct attempt
  EXPECT_TRUE(requests_to(segment_path(2)).empty());   // the proxy named the real address
  EXPECT_EQ(requests_to("/cdn/2").size(), 1u);
}

TEST(PtSourceFactory, SchemesGetTheirSources) {
  std::shared_ptr<zorvi::source> made;
  zorvi::create_source("ptseg://A1b2?st=mp4", made);
  EXPECT_TRUE(std::dynamic_pointer_cast<zorvi::source_pt_resource>(made));
}

}  // namespace
