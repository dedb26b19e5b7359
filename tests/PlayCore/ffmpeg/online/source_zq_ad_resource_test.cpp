// The advertisement clip source against a loopback clip server: open at
// once with one open-ended segment, the real address from a redirect or a
// JSON "server", the clip read whole, and the play ended with the source's
// error word when no real address comes.
#include "PlayCore/ffmpeg/online/source_zq_ad_resource.h"

#include "PlayCore/ffmpeg/net/io_thread_call.h"
#include "PlayCore/ffmpeg/online/download_policy.h"

#include "PlayCore/ffmpeg/play/play_context.h"
#include "PlayCore/ffmpeg/play/source_factory.h"
#include "tests/PlayCore/ffmpeg/online/support/fake_online_source.h"
#include "tests/PlayCore/ffmpeg/online/support/source_driver.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

namespace {

using velor_test::eventually;
using velor_test::fake_reply;

class AdSource : public ::testing::Test {
 protected:
  void TearDown() override {
    ticker.stop();
    if (src) {
      auto request = std::make_shared<zorvi::source_async_close_ctx>();
      src->close(request, 0);
    }
  }
  void make_source(const std::string& location) {
    src = std::make_shared<zorvi::source_zq_ad_resource>();
    src->set_url(location);
    src->set_io_pool(&io.pool);
    src->set_host(&ctx);
  }
  int open() {
    ticker.start(src, *io.pool.get_io_service(0));
    auto request = std::make_shared<zorvi::source_async_open_ctx>();
    request->url = src->url();
    return src->open(request, 10000);
  }
  size_t requests_to(const std::string& path) const {
    size_t n = 0;
    for (const auto& r : fake.requests()) n += r.path == path;
    return n;
  }

  velor_test::fake_service fake;
  zorvi::play_context ctx;
  velor_test::io_pool_fixture io;
  std::shared_ptr<zorvi::source_zq_ad_resource> src;
  velor_test::source_ticker ticker;
  const std::string clip = velor_test::pattern_bytes(150000, 7);
};

TEST_F(AdSource, PlaysTheClipFromTheAddressTheClipServerNames) {
  struct {
    fake_reply answer;
  } cases[] = {
      {fake_reply(302, "", {{"Location", fake.url("/cdn/clip")}})},
      {fake_reply(200, R"({"server":")" + fake.url("/cdn/clip") + R"("})")},
  };
  for (auto& c : cases) {
    const size_t asked = requests_to("/clip");
    fake.on("GET", "/clip", {c.answer});
    fake.on("GET", "/cdn/clip", {velor_test::ranged_reply(clip)});
    make_source("duze://" + fake.url("/clip"));
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(src->url(), fake.url("/clip"));
    EXPECT_EQ(src->segment_count(), 1);
    EXPECT_EQ(src->video_info()->size_known, 1);
    // Smaller than the usual 204800 bytes: ready once the whole clip is there.
    ASSERT_TRUE(eventually([&] { return src->is_data_ready(0, 0) == 1; }));
    EXPECT_EQ(src->total_size(), 150000);
    EXPECT_EQ(velor_test::read_source_bytes(*src, clip.size()), clip);
    EXPECT_EQ(requests_to("/clip") - asked, 1u);
    EXPECT_EQ(ctx.error(), 0);
    TearDown();
  }
}

// A clip server that ignores ranges sends the whole clip to every request,
// with a length, without one, or chunked. The clip is read as one stream:
// each of its bytes comes once, and what the source holds stays within the
// download window ahead of the reader and what it keeps behind it.
TEST_F(AdSource, AServerThatIgnoresRangesIsReadAsOneStreamWithinTheWindow) {
  constexpr int64_t MiB = 1 << 20;
  const std::string big = velor_test::pattern_bytes(40 * MiB, 3);
  fake_reply sized(200, big, {{"Content-Type", "video/mp4"}});
  fake_reply unsized = sized;
  unsized.length = false;
  fake_reply chunked = sized;
  chunked.chunked = 16384;
  const std::pair<const char*, fake_reply> cases[] = {
      {"with a length", sized}, {"without a length", unsized}, {"chunked", chunked}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    const uint64_t sent_before = fake.body_bytes_sent();
    const size_t asked_before = requests_to("/cdn/big");
    fake.on("GET", "/clip", {fake_reply(302, "", {{"Location", fake.url("/cdn/big")}})});
    fake.on("GET", "/cdn/big", {c.second});
    make_source("duze://" + fake.url("/clip"));
    ASSERT_EQ(open(), 0);
    const int64_t window = src->window_end(0) + 1;
    int64_t held = 0;
    for (int64_t at = 0; at < static_cast<int64_t>(big.size()); at += MiB) {
      ASSERT_TRUE(velor_test::read_source_bytes(*src, MiB) == big.substr(at, MiB)) << "at " << at;
      zorvi::call_on_io_thread(src->io_service(), [&] { src->timer(0); });  // frees what the reader left behind
      held = std::max(held, src->cached_bytes());
    }
    EXPECT_LE(held, window + zorvi::kept_behind_reader + 64 * 1024);
    std::string key = std::string("held_kib_") + c.first;
    std::replace(key.begin(), key.end(), ' ', '_');
    RecordProperty(key, static_cast<int>(held / 1024));
    EXPECT_EQ(requests_to("/cdn/big") - asked_before, 1u);
    EXPECT_TRUE(eventually([&] { return fake.body_bytes_sent() - sent_before == big.size(); }))
        << fake.body_bytes_sent() - sent_before;
    // Without a length, the clip's size is known once its reply has ended.
    EXPECT_TRUE(eventually([&] { return src->total_size() == static_cast<int64_t>(big.size()); }))
        << src->total_size();
    TearDown();
  }
}

TEST_F(AdSource, NoRealAddressEndsThePlayWithTheClipError) {
  const fake_reply answers[] = {
      fake_reply(200, R"({"server":""})"),
      fake_reply(200, R"({"server":"http://a b/c"})"),
      fake_reply(404, ""),
      fake_reply(302, "", {{"Location", "ftp://clips.example/c"}}),
  };
  for (const fake_reply& answer : answers) {
    zorvi::play_context play;
    fake.on("GET", "/clip", {answer});
    make_source("duze://" + fake.url("/clip"));
    src->set_host(&play);
    ASSERT_EQ(open(), 0);
    // Asked as the demuxer asks while it waits for data.
    EXPECT_TRUE(eventually([&] { return src->is_data_ready(0, 0) == 0 && play.error() != 0; }));
    EXPECT_EQ(play.error(), zorvi::source_zq_ad_resource::ad_address_error);
    TearDown();
    src.reset();
  }
}

TEST_F(AdSource, OpenKeepsTheFirstWebAddressOrFails) {
  make_source("xx duze://http://clips.example/a?u=http://b");
  auto request = std::make_shared<zorvi::source_async_open_ctx>();
  request->url = src->url();
  EXPECT_EQ(src->open_i(request), 0);
  EXPECT_EQ(src->url(), "http://clips.example/a?u=http://b");
  EXPECT_EQ(src->state(), zorvi::source_open);

  make_source("duze://ftp://clips.example/a");
  request->url = src->url();
  EXPECT_EQ(src->open_i(request), -1);
  EXPECT_EQ(src->state(), zorvi::source_open_failed);
  EXPECT_EQ(request->result(), -1);

  std::shared_ptr<zorvi::source> made;
  zorvi::create_source("duze://http://clips.example/a", made);
  EXPECT_TRUE(std::dynamic_pointer_cast<zorvi::source_zq_ad_resource>(made));
}

}  // namespace
