// A source never outlives its play. When the play stops, or the source is
// closed, while one of its requests is under way, the reply that comes later
// finds nothing to call: no play (AddressSanitizer would see a call into a
// freed one), no source to change or to reopen, and the source and its
// connections are freed at once, whatever the order (no cycle through the
// handlers; LeakSanitizer checks at the end).
#include "PlayCore/ffmpeg/online/source_pt_resource.h"
#include "PlayCore/ffmpeg/online/source_vl_resource.h"
#include "PlayCore/ffmpeg/online/source_zq_ad_resource.h"
#include "tests/PlayCore/ffmpeg/online/support/fake_online_source.h"
#include "tests/PlayCore/ffmpeg/online/support/hosting_play.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_service.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <boost/asio/post.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

using velor_test::eventually;
using velor_test::fake_reply;
using source_ptr = std::shared_ptr<zorvi::source_zq_resource_base>;

class pt_source : public zorvi::source_pt_resource {
 public:
  explicit pt_source(const velor_test::fake_service& fake) {
    item_segs_url_ = fake.url("/segs?iid=");
    item_info_url_ = fake.url("/info?itemCodes=");
  }
};

constexpr int reply_delay_ms = 300;

class OnlineSourceLifetime : public ::testing::Test {
 protected:
  struct kind {
    const char* what;
    std::string location;
    std::string route;  // the request under way when the play goes
    std::function<source_ptr()> make;
  };
  std::vector<kind> kinds() {
    return {
        {"main", "vlseg://XMTIz", "/play/get.json", [] { return std::make_shared<zorvi::source_vl_resource>(); }},
        {"sister", "ptseg://A1b2", "/segs", [this] { return std::make_shared<pt_source>(fake); }},
        {"advertisement", "duze://" + fake.url("/clip"), "/clip",
         [] { return std::make_shared<zorvi::source_zq_ad_resource>(); }},
    };
  }
  void answer_late(const std::string& route) {
    fake_reply late(200, "{}");
    late.delay_ms = reply_delay_ms;
    fake.on("GET", route, {late});
    fake.on("GET", "/info", {late});
  }
  // Timer ticks as the play's timer gives them, holding the source only
  // while one runs.
  void tick(const std::weak_ptr<zorvi::source_zq_resource_base>& weak, int times) {
    for (int i = 0; i < times; ++i) {
      boost::asio::post(*io.pool.get_io_service(0), [weak] {
        if (source_ptr s = weak.lock()) s->timer(500);
      });
    }
  }
  size_t requests_to(const std::string& path) const {
    size_t n = 0;
    for (const auto& r : fake.requests()) n += r.path == path;
    return n;
  }
  // Past the moment the held reply is sent.
  static void wait_for_the_reply() { std::this_thread::sleep_for(std::chrono::milliseconds(2 * reply_delay_ms)); }

  velor_test::fake_service fake;
  velor_test::Scoped_Env playlist_host{"VELOR_VL_PLAYLIST_HOST", fake.host()};
  velor_test::io_pool_fixture io;
};

TEST_F(OnlineSourceLifetime, AReplyAfterThePlayStoppedFindsNeitherPlayNorSource) {
  for (const kind& k : kinds()) {
    SCOPED_TRACE(k.what);
    answer_late(k.route);
    const size_t asked = requests_to(k.route);
    auto play = std::make_unique<velor_test::hosting_play>();
    source_ptr src = k.make();
    src->set_io_pool(&io.pool);
    play->give(src);
    ASSERT_EQ(play->open(k.location, 0), 0);
    std::weak_ptr<zorvi::source_zq_resource_base> weak = src;
    src.reset();  // the play holds its source alone
    tick(weak, 2);
    ASSERT_TRUE(eventually([&] { return requests_to(k.route) > asked; }));

    play.reset();  // the play goes while the reply is held back
    EXPECT_TRUE(eventually([&] { return weak.expired(); }));
    wait_for_the_reply();
    EXPECT_TRUE(eventually([&] { return fake.connections_open() == 0; }));
  }
}

TEST_F(OnlineSourceLifetime, AClosedSourceStaysClosedWhenItsReplyComesAndGoesWithItsLastHolder) {
  for (const kind& k : kinds()) {
    SCOPED_TRACE(k.what);
    answer_late(k.route);
    const size_t asked = requests_to(k.route);
    velor_test::hosting_play play;
    source_ptr src = k.make();
    src->set_io_pool(&io.pool);
    src->set_url(k.location);
    src->set_host(&play);
    std::weak_ptr<zorvi::source_zq_resource_base> weak = src;
    tick(weak, 2);
    ASSERT_TRUE(eventually([&] { return requests_to(k.route) > asked; }));

    // The demuxer closes the source while its request is under way; the
    // timer ticks on.
    auto close = std::make_shared<zorvi::source_async_close_ctx>();
    EXPECT_EQ(src->close(close, 1), 0);
    EXPECT_EQ(src->state(), zorvi::source_closed);
    wait_for_the_reply();
    tick(weak, 3);
    wait_for_the_reply();
    EXPECT_EQ(src->state(), zorvi::source_closed);
    EXPECT_EQ(requests_to(k.route), asked + 1);  // not opened again until asked
    EXPECT_EQ(play.error(), 0);
    src->set_host(nullptr);
    src.reset();
    EXPECT_TRUE(eventually([&] { return weak.expired(); }));
  }
}

}  // namespace
