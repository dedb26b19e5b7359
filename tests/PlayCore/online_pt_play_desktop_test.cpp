// The engine front end plays the sister service's items and advertisement
// clips end to end: loopback fakes of the sister service (segment list, item
// information, segment addresses naming real addresses) and of a clip
// server serve generated clips; VelorZorvi plays "ptseg://<id>?st=mp4" and
// "duze://<clip address>" with picture and sound, and a clip server that
// names no address ends the play with the clip source's error word.
#include "support/av_checks.h"
#include "support/zorvi_fixture.h"
#include "tests/platform/support/monitor_recorder.h"
#include "tests/platform/support/wav_analysis.h"
#include "tests/support/eventually.h"
#include "tests/support/run_command.h"
#include "tests/support/fake_service.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <set>

using namespace zorvi_test;
using namespace std::chrono_literals;
using velor_test::fake_reply;

namespace {

class OnlineSisterPlay : public front_end_test {
 protected:
  static fake_reply ranged(const std::string& body) {
    fake_reply r(200, body, {{"Content-Type", "video/mp4"}});
    r.ranges = true;
    return r;
  }
  std::vector<std::pair<std::string, std::string>> online_env(const std::string& sink) const {
    auto e = env(sink);
    e.emplace_back("VELOR_PT_ITEM_SEGS_HOST", fake.host());
    e.emplace_back("VELOR_PT_ITEM_INFO_HOST", fake.host());
    e.emplace_back("VELOR_PT_SEGMENT_FILE_HOST", fake.host());
    e.emplace_back("VELOR_ACCELERATOR_SHM", "/velor-pt-play-none");  // no accelerator
    return e;
  }
  size_t requests_to(const std::string& path) const {
    size_t n = 0;
    for (const auto& r : fake.requests()) n += r.path == path;
    return n;
  }
  static double last_position(const std::vector<std::string>& lines) {
    double pos = -1;
    for (const std::string& l : lines) pos = std::max(pos, status_position(l));
    return pos;
  }

  // Plays the location to its end while recording the sound and grabbing a
  // picture from `picture_at` seconds on; checks both and the end.
  void play_with_picture_and_sound(const std::string& location, double picture_at) {
    wav_test::monitor_recorder recorder(dir_ / "rec.wav");
    ASSERT_TRUE(recorder.start());
    zorvi_run run({location}, online_env("pulse"));
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (pixels.empty() && std::chrono::steady_clock::now() < deadline) {
      if (const uint32_t w = last_position(run.lines()) >= picture_at ? find_top_level(c, "VLPlayVideoWnd") : 0) {
        pixels = grab(c, w, width, height);
      }
      std::this_thread::sleep_for(5ms);
    }
    xcb_disconnect(c);
    const bool advertisement = location.rfind("duze://", 0) == 0;
    if (advertisement) {
      // An advertisement that ended without an error stays on its last
      // picture until its host closes it: the play's end is its EOF line.
      EXPECT_TRUE(velor_test::eventually([&] { return run.errors().find("ID_EXIT=EOF") != std::string::npos; }, 60s));
      EXPECT_NE(run.errors().find("ID_IQ: lo 0 hi 0"), std::string::npos);
    } else {
      EXPECT_EQ(run.wait_exit(60s), 0);
    }
    recorder.stop();

    const std::vector<std::string> lines = run.lines();
    if (!advertisement) {
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back(), "FINISHED 0");
    }
    EXPECT_GE(last_position(lines), 5.0);
    expect_moving_picture(pixels, width, 320);
    expect_tone(dir_ / "rec.wav", 1000.0, 6.0);
    errors = run.errors();
  }

  velor_test::fake_service fake;
  std::string errors;
};

TEST_F(OnlineSisterPlay, PlaysAnItemAcrossItsSegmentsWithPictureAndSound) {
  const std::vector<std::string> bodies = online_segments();
  ASSERT_EQ(bodies.size(), 3u);
  std::string list = R"({"2":[{"k":"low","no":"0","size":"10","seconds":"6000"}],"3":[)";
  for (int n = 0; n < 3; ++n) {
    ASSERT_GT(bodies[n].size(), 1000u);
    list += (n ? "," : "") + std::string(R"({"k":"k)") + std::to_string(n) + R"(","no":")" + std::to_string(n) +
            R"(","size":")" + std::to_string(bodies[n].size()) + R"(","seconds":"2000","xid":"x)" +
            std::to_string(n) + R"("})";
    fake.on("GET", "/cdn/" + std::to_string(n), {ranged(bodies[n])});
  }
  fake.on("GET", "/outplay/goto/getItemSegs.action", {fake_reply(200, list + "]}")});
  fake.on("GET", "/itemInfo", {fake_reply(200, R"({"errno":"0","data":[{"title":"片名","channelId":"c",)"
                                                R"("totalTime":"6000","definition":"d","hdType":"1,3"}]})")});
  // The segment addresses differ only in their query: their answers come in
  // segment order. The first sends the client to another address.
  auto real = [&](int n) { return fake_reply(200, "<f>" + fake.url("/cdn/" + std::to_string(n)) + "</f>"); };
  fake.on("GET", "/f", {fake_reply(302, "", {{"Location", fake.url("/moved/0")}}), real(1), real(2)});
  fake.on("GET", "/moved/0", {real(0)});

  play_with_picture_and_sound("ptseg://PT1?st=mp4", 2.5);
  EXPECT_EQ(requests_to("/outplay/goto/getItemSegs.action"), 1u);
  for (int n = 0; n < 3; ++n) EXPECT_EQ(requests_to("/cdn/" + std::to_string(n)), 1u) << n;
  EXPECT_NE(errors.find("ID_QUALITY: 3"), std::string::npos);
  EXPECT_NE(errors.find("ID_DURATION: 6.0 seconds."), std::string::npos);
}

TEST_F(OnlineSisterPlay, PlaysAnAdvertisementClipWithPictureAndSound) {
  const std::string body = file_bytes(online_clip());
  fake.on("GET", "/ad", {fake_reply(200, R"({"server":")" + fake.url("/cdn/ad") + R"("})")});
  fake.on("GET", "/cdn/ad", {ranged(body)});
  play_with_picture_and_sound("duze://" + fake.url("/ad"), 1.0);
  EXPECT_EQ(requests_to("/ad"), 1u);
}

TEST_F(OnlineSisterPlay, AClipServerNamingNoAddressEndsThePlayWithTheClipError) {
  fake.on("GET", "/ad", {fake_reply(200, R"({"server":""})")});
  zorvi_run run({"duze://" + fake.url("/ad")}, online_env("null"));
  run.wait_exit(60s);
  const std::vector<std::string> lines = run.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "FINISHED " + std::to_string(static_cast<int>(0xFFFF1B5Cu)));
}

// An advertisement played to its end keeps its window until its host ends
// the play: "quit" from standard input or over the control server does, at
// once, and the clip that played to its end reports 0.
TEST_F(OnlineSisterPlay, AQuitEndsAnAdvertisementThatPlayedToItsEnd) {
  const std::string body = clip_bytes("short.mp4",
                                      "-f lavfi -i testsrc2=size=160x120:rate=25 -f lavfi -i "
                                      "sine=frequency=440:sample_rate=48000 -t 1 -c:v libx264 -g 25 -pix_fmt yuv420p "
                                      "-c:a aac -movflags +faststart");
  fake.on("GET", "/ad", {fake_reply(200, R"({"server":")" + fake.url("/cdn/ad") + R"("})")});
  fake.on("GET", "/cdn/ad", {ranged(body)});
  for (const bool over_http : {false, true}) {
    SCOPED_TRACE(over_http ? "control server" : "standard input");
    zorvi_run run({"duze://" + fake.url("/ad")}, online_env("null"));
    ASSERT_TRUE(velor_test::eventually([&] { return run.errors().find("ID_EXIT=EOF") != std::string::npos; }, 60s));
    std::this_thread::sleep_for(300ms);  // held after its end
    ASSERT_FALSE(run.exited());
    if (over_http) {
      unsigned port = 0;
      const std::string errors = run.errors();
      const size_t at = errors.find("VelorZorvi: control http 127.0.0.1:");
      ASSERT_NE(at, std::string::npos);
      ASSERT_EQ(std::sscanf(errors.c_str() + at, "VelorZorvi: control http 127.0.0.1:%u", &port), 1);
      const auto answer =
          velor_test::run_command({"curl", "-s", "--noproxy", "*", "--max-time", "20",
                                   "http://127.0.0.1:" + std::to_string(port) + "/quit"});
      EXPECT_EQ(answer.out, "Goodbye");
    } else {
      ASSERT_TRUE(run.send("quit\n"));
    }
    EXPECT_EQ(run.wait_exit(10s), 0);
    ASSERT_FALSE(run.lines().empty());
    EXPECT_EQ(run.lines().back(), "FINISHED 0");
  }
}

}  // namespace
