// The report thread against the loopback fake, with its pacing shortened.
#include "services/log_thread_app.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "commons/base64.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_service.h"
#include "tests/support/scoped_env.h"

namespace {

using namespace std::chrono_literals;
using velor_test::fake_reply;

// The three service hosts point at one fake.
struct services {
  velor_test::fake_service fake;
  velor_test::Scoped_Env statistics{"VELOR_STATISTICS_HOST", fake.host()};
  velor_test::Scoped_Env area{"VELOR_AREA_HOST", fake.host()};
  velor_test::Scoped_Env upgrade{"VELOR_UPGRADE_HOST", fake.host()};

  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& r : fake.requests()) out.push_back(r.path);
    return out;
  }
  size_t count(const std::string& path) const {
    size_t n = 0;
    for (const auto& r : fake.requests()) n += r.path == path;
    return n;
  }
};

ReportTiming quick() {
  ReportTiming t;
  t.passMs = 20;
  t.upgradeRetryMs = 20;
  return t;
}

std::string upgrade_document() {
  const std::string text = "新版本 @@@###&&&";
  return R"({"strategies": [{"minver": "0.9.0.1000", "maxver": "0.9.0.1069", "url": "http://dl.example/",
             "description": ")" +
         qel::utils::base64_encode(reinterpret_cast<const unsigned char*>(text.data()), unsigned(text.size())) +
         R"("}]})";
}

TEST(ReportThread, UpgradeCheckThenAreaThenQueuedItemsInOrder) {
  services s;
  s.fake.on("GET", "/onlineconfig/lumaro-upgrade", {fake_reply(200, upgrade_document())});
  s.fake.on("GET", "/location", {fake_reply(200, R"({"area": 31})")});
  CLogThreadApp app(quick());
  app.SetIdentity({"VelorPlayer", "0123456789ABCDEF0123456789ABCDEF01234567", "0.9.0.1070"});
  app.Start();
  app.PostReport(2, 0, 0, "", 0, 0);
  app.PostReport(7, 0, 0, "", 0, 0);  // unknown work: dropped
  app.PostReport(1, 1, 0, "/m/a.mp4", 0, 0);
  app.PostReport(1, 1, 1, "/m/a.mp4", 61, 0);
  ASSERT_TRUE(s.fake.wait_for_requests(5));
  app.Stop();

  const auto requests = s.fake.requests();
  EXPECT_EQ(s.paths(), (std::vector<std::string>{"/onlineconfig/lumaro-upgrade", "/location", "/client_initial",
                                                 "/pclumaro_vvlog", "/pclumaro_vvlog"}));
  EXPECT_EQ(requests[1].query.substr(0, 5), "rand=");
  const int r = std::stoi(requests[1].query.substr(5));
  EXPECT_TRUE(r >= 0 && r < 1000);
  EXPECT_NE(requests[2].query.find("&log_type=1000000&"), std::string::npos);
  EXPECT_NE(requests[3].query.find("&area=31&"), std::string::npos);
  EXPECT_NE(requests[3].query.find("&num=58&"), std::string::npos);
  EXPECT_NE(requests[4].query.find("&file_lengh=61&ff=.mp4&fs=1&num=59&"), std::string::npos);
  EXPECT_EQ(app.Area(), 31);

  const auto strategies = app.Strategies();
  ASSERT_EQ(strategies.size(), 1u);
  EXPECT_EQ(strategies[0].url, "http://dl.example/");
  EXPECT_EQ(strategies[0].description, "新版本 0.9.0.1070");
}

TEST(ReportThread, ItemsArePacedOnePerPass) {
  services s;
  s.fake.on("GET", "/onlineconfig/lumaro-upgrade", {fake_reply(200, upgrade_document())});
  ReportTiming timing;
  timing.passMs = 200;
  CLogThreadApp app(timing);
  app.Start();
  app.PostReport(2, 0, 0, "", 0, 0);
  app.PostReport(2, 0, 0, "", 0, 0);
  ASSERT_TRUE(s.fake.wait_for_requests(2));
  const auto first = std::chrono::steady_clock::now();
  ASSERT_TRUE(s.fake.wait_for_requests(4));
  EXPECT_GE(std::chrono::steady_clock::now() - first, 350ms);  // two passes of 200 ms
  app.Stop();
  EXPECT_EQ(s.count("/client_initial"), 2u);
}

TEST(ReportThread, EmptyUpgradeAnswersAreTriedFourTimes) {
  services s;  // nothing scripted: every answer is an empty 404
  CLogThreadApp app(quick());
  app.Start();
  ASSERT_TRUE(s.fake.wait_for_requests(5));
  app.Stop();
  EXPECT_EQ(s.paths()[3], "/onlineconfig/lumaro-upgrade");
  EXPECT_EQ(s.paths()[4], "/location");
  EXPECT_EQ(s.count("/onlineconfig/lumaro-upgrade"), 4u);
  EXPECT_TRUE(app.Strategies().empty());
}

// The area answer as Qt's reader takes it, and the ten-minute repeats.
TEST(ReportThread, AreaLookupAndItsRepeats) {
  struct row {
    const char* answer;
    int32_t area;
  } rows[] = {
      {R"({"area": 12})", 12}, {R"({"area": 12.0})", 12}, {R"({"area": "12"})", 0}, {R"({"area": 1.5})", 0},
      {R"({"other": 1})", 0},  {R"({"area": 99999999999})", 0},
  };
  for (const auto& r : rows) {
    services s;
    s.fake.on("GET", "/location", {fake_reply(200, r.answer)});
    CLogThreadApp app(quick());
    app.QueryArea();
    EXPECT_EQ(app.Area(), r.area) << r.answer;
  }
  services s;
  CLogThreadApp app(quick());
  s.fake.on("GET", "/location", {fake_reply(200, R"({"area": 4})"), fake_reply(200, "[4]"),
                                 fake_reply(200, "not json"), fake_reply(503, "busy")});
  app.QueryArea();
  for (int i = 0; i < 3; ++i) app.QueryArea();
  EXPECT_EQ(app.Area(), 4);  // failed lookups keep the area
}

TEST(ReportThread, AreaRepeatsEveryTenMinutesWhileUnknown) {
  services s;
  s.fake.on("GET", "/location", {fake_reply(200, R"({"area": 0})")});
  struct clock {
    std::atomic<uint32_t> tick{700000};  // up for more than ten minutes
    std::atomic<int> passes{0};          // the worker reads the clock once per pass
  };
  auto c = std::make_shared<clock>();
  ReportTiming timing = quick();
  timing.tickCount = [c] {
    ++c->passes;
    return c->tick.load();
  };
  // Lets `n` more passes of the loop go by.
  auto passes = [&](int n) {
    const int target = c->passes + n;
    return velor_test::eventually([&] { return c->passes >= target; });
  };
  CLogThreadApp app(timing);
  app.Start();
  // The lookup Start queues, and at once a repeat: more than ten minutes since "never".
  ASSERT_TRUE(velor_test::eventually([&] { return s.count("/location") == 2; }));
  ASSERT_TRUE(passes(5));
  EXPECT_EQ(s.count("/location"), 2u);
  c->tick += 600000;  // exactly ten minutes: not yet
  ASSERT_TRUE(passes(5));
  EXPECT_EQ(s.count("/location"), 2u);
  c->tick += 1;
  ASSERT_TRUE(velor_test::eventually([&] { return s.count("/location") == 3; }));
  // The fake records a request before it picks the reply: let this lookup
  // be answered (the next pass) before the answer changes.
  ASSERT_TRUE(passes(1));
  EXPECT_EQ(app.Area(), 0);

  s.fake.on("GET", "/location", {fake_reply(200, R"({"area": 8})")});
  c->tick += 600001;
  ASSERT_TRUE(velor_test::eventually([&] { return app.Area() == 8; }));
  c->tick += 600001;
  ASSERT_TRUE(passes(5));
  EXPECT_EQ(s.count("/location"), 4u);  // known now: no more lookups
  app.Stop();
}

TEST(ReportThread, StopWithASilentServerReturnsAtOnce) {
  services s;
  fake_reply silent;
  silent.silent = true;
  s.fake.on("", "/*", {silent});
  CLogThreadApp app;  // the real pacing
  app.Start();
  ASSERT_TRUE(s.fake.wait_for_requests(1));
  const auto start = std::chrono::steady_clock::now();
  app.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1100ms);
  EXPECT_TRUE(app.Strategies().empty());
  app.PostReport(2, 0, 0, "", 0, 0);  // ignored after Stop
  EXPECT_EQ(s.fake.request_count(), 1u);
}

TEST(ReportThread, StopDuringTheUpgradePausesReturnsAtOnce) {
  services s;
  CLogThreadApp app;  // five-second pauses between upgrade tries
  app.Start();
  ASSERT_TRUE(s.fake.wait_for_requests(1));
  const auto start = std::chrono::steady_clock::now();
  app.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
}

// A worker stuck where no cancel reaches is left behind, and ends safely later.
TEST(ReportThread, StopAbandonsAStuckWorkerAfterItsWait) {
  services s;
  s.fake.on("GET", "/onlineconfig/lumaro-upgrade", {fake_reply(200, upgrade_document())});
  struct gate {
    std::mutex m;
    std::condition_variable cv;
    bool stuck = false, open = false, passed = false;
  };
  auto g = std::make_shared<gate>();
  ReportTiming timing = quick();
  timing.stopWaitMs = 300;
  timing.tickCount = [g] {
    std::unique_lock<std::mutex> lock(g->m);
    g->stuck = true;
    g->cv.notify_all();
    g->cv.wait(lock, [&] { return g->open; });
    g->passed = true;
    g->cv.notify_all();
    return uint32_t(0);
  };
  {
    CLogThreadApp app(timing);
    app.Start();
    {
      std::unique_lock<std::mutex> lock(g->m);
      ASSERT_TRUE(g->cv.wait_for(lock, 10s, [&] { return g->stuck; }));
    }
    const auto start = std::chrono::steady_clock::now();
    app.Stop();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 280ms);
    EXPECT_LT(took, 800ms);
    EXPECT_EQ(app.Strategies().size(), 1u);  // complete: fetched before the worker got stuck
  }
  std::unique_lock<std::mutex> lock(g->m);
  g->open = true;
  g->cv.notify_all();
  EXPECT_TRUE(g->cv.wait_for(lock, 10s, [&] { return g->passed; }));
}

}  // namespace

namespace {

TEST(ReportThread, TheBoundedExitReportNeverHoldsTheExitLonger) {
  services s;
  fake_reply drip;  // one byte every 200 ms: each byte renews the receive time-out
  drip.body = std::string(100, 'x');
  drip.drip_bytes = 1;
  drip.drip_ms = 200;
  s.fake.on("GET", "/client_initial", {fake_reply(), drip});
  CLogThreadApp app;
  EXPECT_TRUE(app.ReportExit(5000)) << "a prompt server is waited for";
  ASSERT_EQ(s.count("/client_initial"), 1u);
  EXPECT_NE(s.fake.requests()[0].target.find("log_type=2000000"), std::string::npos) << "the exit report";

  // Whether or not the request got out before the bound, the exit goes on.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(app.ReportExit(300));
  const auto spent = std::chrono::steady_clock::now() - start;
  EXPECT_GE(spent, 300ms);
  EXPECT_LT(spent, 1000ms);
}

}  // namespace
