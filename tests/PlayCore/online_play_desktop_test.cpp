// The engine front end plays a video of the main online service end to end:
// a loopback fake of the play-list service and of the delivery network
// serves a generated clip cut into segments; VelorZorvi plays
// "vlseg://<id>?st=mp4" with picture and sound, across the segments, through
// seeks, broken deliveries, the accelerator's proxy and a slow network.
#include "support/av_checks.h"
#include "support/zorvi_fixture.h"
#include "tests/PlayCore/ffmpeg/online/support/vl_replies.h"
#include "tests/platform/support/monitor_recorder.h"
#include "tests/platform/support/wav_analysis.h"
#include "tests/support/bin_dir.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_service.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>

using namespace zorvi_test;
using namespace std::chrono_literals;
using velor_test::fake_reply;

namespace {

constexpr int segment_count = 3;
constexpr double clip_seconds = 6.0;

class OnlinePlay : public front_end_test {
 protected:
  void SetUp() override {
    bodies = online_segments();
    ASSERT_EQ(bodies.size(), static_cast<size_t>(segment_count));
    reply.seconds = clip_seconds;
    reply.streams.resize(1);
    for (int n = 0; n < segment_count; ++n) {
      ASSERT_GT(bodies[n].size(), 1000u);
      reply.streams[0].segs.push_back({2000, static_cast<int64_t>(bodies[n].size()), "k" + std::to_string(n)});
    }
    fake.on("GET", "/play/get.json", {fake_reply(200, reply.text())});
    for (int n = 0; n < segment_count; ++n) {
      fake.on("GET", flashpath(n), {fake_reply(302, "", {{"Location", fake.url(cdn(n))}})});
    }
  }

  static std::string flashpath(int n) {
    char fid[64];
    std::snprintf(fid, sizeof fid, "03000201%02XABCDEF0123456789", n);
    return "/player/getFlvPath/sid/4711_0" + std::to_string(n) + "/st/mp4/fileid/" + fid;
  }
  static std::string cdn(int n) { return "/cdn/" + std::to_string(n); }
  fake_reply segment(int n) const {
    fake_reply r(200, bodies[n], {{"Content-Type", "video/mp4"}});
    r.ranges = true;
    return r;
  }
  // Every segment from the delivery network, unless a test scripted it.
  void deliver(std::set<int> scripted = {}) {
    for (int n = 0; n < segment_count; ++n) {
      if (!scripted.count(n)) fake.on("GET", cdn(n), {segment(n)});
    }
  }

  std::vector<std::pair<std::string, std::string>> online_env(const std::string& sink) const {
    auto e = env(sink);
    e.emplace_back("VELOR_VL_PLAYLIST_HOST", fake.host());
    e.emplace_back("VELOR_VL_FLASHPATH_HOST", fake.host());
    e.emplace_back("VELOR_ACCELERATOR_SHM", shm_name);  // no accelerator unless a test runs one
    return e;
  }
  static std::vector<std::string> location() { return {"vlseg://XMTIz?st=mp4"}; }

  std::vector<velor_test::fake_request> requests_to(const std::string& path) const {
    std::vector<velor_test::fake_request> out;
    for (const auto& r : fake.requests()) {
      if (r.path == path) out.push_back(r);
    }
    return out;
  }
  static double last_position(const std::vector<std::string>& lines) {
    double pos = -1;
    for (const std::string& l : lines) pos = std::max(pos, status_position(l));
    return pos;
  }
  static size_t count_of(const std::string& text, const std::string& word) {
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
  }

  velor_test::fake_service fake;
  std::vector<std::string> bodies;
  velor_test::vl_current_reply reply;
  std::string shm_name = "/velor-online-play-" + std::to_string(getpid());
};

TEST_F(OnlinePlay, PlaysTheWholeClipAcrossItsSegmentsWithPictureAndSound) {
  deliver();
  wav_test::monitor_recorder recorder(dir_ / "rec.wav");
  ASSERT_TRUE(recorder.start());
  zorvi_run run(location(), online_env("pulse"));
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  // A picture from the second segment.
  while (pixels.empty() && std::chrono::steady_clock::now() < deadline) {
    if (const uint32_t w = last_position(run.lines()) >= 2.5 ? find_top_level(c, "VLPlayVideoWnd") : 0) {
      pixels = grab(c, w, width, height);
    }
    std::this_thread::sleep_for(5ms);
  }
  xcb_disconnect(c);
  EXPECT_EQ(run.wait_exit(60s), 0);
  recorder.stop();

  const std::vector<std::string> lines = run.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "FINISHED 0");
  EXPECT_GE(last_position(lines), 5.0);
  expect_moving_picture(pixels, width, 320);
  expect_tone(dir_ / "rec.wav", 1000.0, clip_seconds);

  // One play list, each segment resolved once and fetched once, whole.
  EXPECT_EQ(requests_to("/play/get.json").size(), 1u);
  for (int n = 0; n < segment_count; ++n) {
    EXPECT_EQ(requests_to(flashpath(n)).size(), 1u) << n;
    const auto fetched = requests_to(cdn(n));
    ASSERT_EQ(fetched.size(), 1u) << n;
    EXPECT_EQ(fetched[0].header("Range"), "bytes=0-" + std::to_string(bodies[n].size() - 1));
  }
  const std::string log = run.errors();
  EXPECT_NE(log.find("ID_VINFO: evid XMTIz"), std::string::npos);
  EXPECT_NE(log.find("segs 3 du 6.0s"), std::string::npos);
}

TEST_F(OnlinePlay, SeeksAcrossASegmentBoundary) {
  deliver();
  zorvi_run run(location(), online_env("null"));
  ASSERT_TRUE(velor_test::eventually([&] { return last_position(run.lines()) >= 0.5; }, 30s));
  // Paused, only the seek moves the play.
  ASSERT_TRUE(run.send("pause\n"));
  ASSERT_TRUE(velor_test::eventually([&] { return count_of(run.errors(), "ID_PAUSED") >= 1; }));
  const size_t seen = run.lines().size();
  const double before = last_position(run.lines());
  ASSERT_LT(before, 2.0);
  ASSERT_TRUE(run.send("seek 4.5 2\n"));
  ASSERT_TRUE(run.send("pause\n"));
  double after = -1;
  EXPECT_TRUE(velor_test::eventually([&] {
    const std::vector<std::string> lines = run.lines();
    for (size_t i = seen; i < lines.size() && after < 0; ++i) {
      const double p = status_position(lines[i]);
      if (p >= 0 && p != before) after = p;
    }
    return after >= 0;
  }, 20s));
  EXPECT_GE(after, 4.0) << "the play did not move into the last segment";
  EXPECT_EQ(run.wait_exit(60s), 0);
  EXPECT_EQ(run.lines().back(), "FINISHED 0");
  EXPECT_GE(requests_to(cdn(2)).size(), 1u);
}

TEST_F(OnlinePlay, TheContentMarksBoundThePlayAndASeekPastTheEndEndsIt) {
  // The content runs from 2 s to the picture of second 4.
  reply.dvd = R"({"head":"2000","tail":"4000"})";
  fake.on("GET", "/play/get.json", {fake_reply(200, reply.text())});
  deliver();
  zorvi_run run({"--skip_head_tail", "1", location()[0]}, online_env("null"));
  EXPECT_EQ(run.wait_exit(60s), 0);
  std::vector<std::string> lines = run.lines();
  EXPECT_EQ(lines.back(), "FINISHED 0");
  // Positions print in whole seconds: the first two seconds were never played.
  for (const std::string& l : lines) EXPECT_NE(status_position(l), 1.0) << l;
  // It ended with the picture of second 4 (status lines may miss its last moments).
  EXPECT_GE(last_position(lines), 3.0);
  EXPECT_LT(last_position(lines), 5.0) << "the play did not end at the tail mark";

  // Without the option the marks do nothing; a seek past the duration ends the play.
  zorvi_run second(location(), online_env("null"));
  ASSERT_TRUE(velor_test::eventually([&] { return last_position(second.lines()) >= 0.5; }, 30s));
  ASSERT_TRUE(second.send("seek 60 2\n"));
  EXPECT_EQ(second.wait_exit(60s), 0);
  lines = second.lines();
  EXPECT_EQ(lines.back(), "FINISHED 0");
  EXPECT_LT(last_position(lines), 5.0);
  EXPECT_NE(second.errors().find("seek time exceed video total duration"), std::string::npos);
}

TEST_F(OnlinePlay, SurvivesACutDeliveryAndAServerError) {
  fake_reply cut = segment(1);
  cut.cut_after = static_cast<int64_t>(bodies[1].size() / 2);
  fake.on("GET", cdn(1), {cut, segment(1)});
  fake.on("GET", cdn(2), {fake_reply(500, "busy"), segment(2)});
  deliver({1, 2});
  zorvi_run run(location(), online_env("null"));
  EXPECT_EQ(run.wait_exit(60s), 0);
  const std::vector<std::string> lines = run.lines();
  EXPECT_EQ(lines.back(), "FINISHED 0");
  EXPECT_GE(last_position(lines), 5.0);

  // The cut reply is resumed where it stopped, after the address is resolved again.
  const auto again = requests_to(cdn(1));
  ASSERT_GE(again.size(), 2u);
  const std::string resumed = again[1].header("Range");
  ASSERT_EQ(resumed.rfind("bytes=", 0), 0u) << resumed;
  EXPECT_GT(std::stoll(resumed.substr(6)), 0);
  EXPECT_GE(requests_to(flashpath(1)).size(), 2u);
  EXPECT_GE(requests_to(flashpath(2)).size(), 2u);
  // The server error is reported as a failed segment.
  const std::string log = run.errors();
  EXPECT_NE(log.find("ID_SEG: evid XMTIz seg 2 "), std::string::npos);
  EXPECT_NE(log.find("evt 2001 sp 0 st 0"), std::string::npos);
}

TEST_F(OnlinePlay, PlaysThroughTheAcceleratorsProxy) {
  // Only the proxy serves the segments.
  const std::string proxied = "/" + fake.host();
  for (int n = 0; n < segment_count; ++n) fake.on("GET", proxied + flashpath(n), {segment(n)});
  const std::string peer = velor_test::bin_dir() + "/../tests/accelerator_peer";
  const std::string command = "VELOR_ACCELERATOR_SHM='" + shm_name + "' '" + peer + "' " +
                              std::to_string(fake.port()) +
                              " 0123456789ABCDEF0123456789ABCDEF01234567 127.0.0.1 test";
  std::FILE* accelerator = popen(command.c_str(), "w");
  ASSERT_NE(accelerator, nullptr);
  // The accelerator beats once a second; its block is live by then.
  std::this_thread::sleep_for(300ms);

  zorvi_run run(location(), online_env("null"));
  const int code = run.wait_exit(60s);
  pclose(accelerator);
  shm_unlink(shm_name.c_str());
  EXPECT_EQ(code, 0);
  EXPECT_EQ(run.lines().back(), "FINISHED 0");
  for (int n = 0; n < segment_count; ++n) {
    const auto via_proxy = requests_to(proxied + flashpath(n));
    ASSERT_GE(via_proxy.size(), 1u) << n;
    EXPECT_NE(via_proxy[0].query.find("&st=vod&from=p2p"), std::string::npos) << via_proxy[0].query;
    EXPECT_EQ(requests_to(cdn(n)).size(), 0u) << n;
  }
}

TEST_F(OnlinePlay, ASlowNetworkPlaysWithoutAStallAfterTheFirstBuffering) {
  // Every segment drips at 1.2 times the clip's bit rate.
  size_t total = 0;
  for (const std::string& b : bodies) total += b.size();
  const double rate = 1.2 * static_cast<double>(total) / clip_seconds;  // bytes a second
  for (int n = 0; n < segment_count; ++n) {
    fake_reply slow = segment(n);
    slow.drip_ms = 50;
    slow.drip_bytes = static_cast<size_t>(rate / 20);
    fake.on("GET", cdn(n), {slow});
  }
  wav_test::monitor_recorder recorder(dir_ / "rec.wav");
  ASSERT_TRUE(recorder.start());
  zorvi_run run(location(), online_env("pulse"));
  EXPECT_EQ(run.wait_exit(60s), 0);
  recorder.stop();
  EXPECT_EQ(run.lines().back(), "FINISHED 0");
  // Once the sound started it ran on without a gap: no stall.
  wav_test::wav_data wav;
  ASSERT_TRUE(wav_test::read_wav(dir_ / "rec.wav", wav));
  const wav_test::tone_report tone = wav_test::analyse_tone(wav, 0, 0.02);
  ASSERT_TRUE(tone.found) << "no sound reached the null sink";
  EXPECT_NEAR(static_cast<double>(tone.length()) / wav.rate, clip_seconds, 0.3);
  EXPECT_LT(tone.longest_gap, static_cast<size_t>(wav.rate / 100))  // 10 ms
      << "a gap in the sound, ending " << static_cast<double>(tone.gap_end - tone.first) / wav.rate << " s into it";
}

// "loadfile <local clip> 0" during an online play: the local clip, whose
// sound has another rate and channel count than the online video's, plays
// as a local play does, at its own pace and to its end.
TEST_F(OnlinePlay, ALocalClipThatReplacesTheOnlinePlayPlaysAtItsOwnPace) {
  deliver();
  const std::string local = clip("local.mp4",
                                 "-f lavfi -i testsrc2=size=160x120:rate=25 -f lavfi -i "
                                 "sine=frequency=440:sample_rate=22050 -t 6 -c:v libx264 -g 25 -pix_fmt yuv420p "
                                 "-c:a aac -ac 1");
  zorvi_run run(location(), online_env("pulse"));
  ASSERT_TRUE(velor_test::eventually([&] { return last_position(run.lines()) >= 1.0; }, 30s));
  ASSERT_TRUE(run.send("loadfile " + local + " 0\n"));
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(run.wait_exit(60s), 0);
  const auto took = std::chrono::steady_clock::now() - began;
  EXPECT_EQ(run.lines().back(), "FINISHED 0");
  EXPECT_GE(took, 5500ms) << "6 s of media played faster than it runs";
}

// "vswitch_resolution hd2" while "vlseg://X?st=mp4" plays: the held play
// list is read again for the other type, whose segments play on from where
// the play was; the engine says it continues, and the service is asked once.
TEST_F(OnlinePlay, AStreamTypeSwitchPlaysOnInTheOtherTypeFromWhereThePlayWas) {
  velor_test::vl_stream hd2 = reply.streams[0];
  hd2.name = "mp4hd2";
  hd2.file_id = "0300020100FEDCBA9876543210";
  reply.streams.push_back(hd2);
  fake.on("GET", "/play/get.json", {fake_reply(200, reply.text())});
  deliver();
  for (int n = 0; n < segment_count; ++n) {
    char path[128];
    std::snprintf(path, sizeof path, "/player/getFlvPath/sid/4711_%02d/st/flv/fileid/03000201%02XFEDCBA9876543210", n, n);
    fake.on("GET", path, {fake_reply(302, "", {{"Location", fake.url("/hd2/" + std::to_string(n))}})});
    fake.on("GET", "/hd2/" + std::to_string(n), {segment(n)});
  }
  zorvi_run run(location(), online_env("null"));
  ASSERT_TRUE(velor_test::eventually([&] { return last_position(run.lines()) >= 2.5; }, 30s));
  const size_t seen = run.lines().size();
  const double switched_at = last_position(run.lines());
  ASSERT_TRUE(run.send("vswitch_resolution hd2\n"));
  EXPECT_EQ(run.wait_exit(60s), 0);
  const std::vector<std::string> lines = run.lines();
  EXPECT_EQ(lines.back(), "FINISHED 0");
  EXPECT_GE(last_position(lines), 5.0);
  for (size_t i = seen; i < lines.size(); ++i) {
    const double p = status_position(lines[i]);
    if (p >= 0) {
      EXPECT_GE(p, switched_at - 1.0) << "the play went back to " << p;  // the key frame before it
    }
  }
  const std::string log = run.errors();
  EXPECT_EQ(count_of(log, "ID_DURATION: 6.0 seconds."), 1u);
  EXPECT_EQ(count_of(log, "ID_CONTINUANCE: 6.0 seconds."), 1u);
  EXPECT_EQ(requests_to("/play/get.json").size(), 1u);
  EXPECT_GE(requests_to("/hd2/2").size(), 1u);
}

// A location's "ss" starts its own play there; the location that replaces
// it starts at its own start.
TEST_F(OnlinePlay, ALocationsStartHoldsForItsOwnPlayOnly) {
  deliver();
  const std::string local = clip("local.mp4",
                                 "-f lavfi -i testsrc2=size=160x120:rate=25 -f lavfi -i "
                                 "sine=frequency=440:sample_rate=48000 -t 4 -c:v libx264 -g 25 -pix_fmt yuv420p "
                                 "-c:a aac");
  zorvi_run run({"vlseg://XMTIz?st=mp4&ss=3"}, online_env("null"));
  ASSERT_TRUE(velor_test::eventually([&] { return last_position(run.lines()) >= 4.0; }, 30s));
  // Positions print in whole seconds: seconds 1 and 2 were never played.
  const std::vector<std::string> before = run.lines();
  for (const std::string& l : before) {
    EXPECT_NE(status_position(l), 1.0) << "the play did not start at 3 s";
    EXPECT_NE(status_position(l), 2.0) << "the play did not start at 3 s";
  }
  ASSERT_TRUE(run.send("loadfile " + local + " 0\n"));
  EXPECT_EQ(run.wait_exit(60s), 0);
  const std::vector<std::string> lines = run.lines();
  EXPECT_EQ(lines.back(), "FINISHED 0");
  bool second_one = false;  // the local clip played its second second
  for (size_t i = before.size(); i < lines.size(); ++i) second_one = second_one || status_position(lines[i]) == 1.0;
  EXPECT_TRUE(second_one) << "the local clip did not start at its start";
}

// A delivery network that announces a segment of 100 GB and sends whatever
// is asked of it as fast as it can, whether the play list lists 100 GB too
// or the clip's real size (then its answer to every request is the whole
// 100 GB from byte 0, sent on and on): the engine asks for a window ahead
// of the play, not for the segment, and keeps no more. Its peak memory stays
// within that window of what a plain play of the same clip takes.
TEST_F(OnlinePlay, AHundredGigabyteSegmentPlaysWithinTheDownloadWindow) {
  const std::string body = clip_bytes("ten.mp4",
                                      "-f lavfi -i testsrc2=size=320x240:rate=30 -f lavfi -i "
                                      "sine=frequency=1000:sample_rate=48000 -t 10 -c:v libx264 -g 30 -pix_fmt yuv420p "
                                      "-c:a aac -movflags +faststart");
  constexpr int64_t announced = int64_t{100} << 30;
  const int64_t real = static_cast<int64_t>(body.size());
  auto play_peak_kib = [&](int64_t listed, fake_reply delivery) {
    reply.seconds = 10;
    reply.streams.assign(1, velor_test::vl_stream());
    reply.streams[0].segs = {{10000, listed, "k0"}};
    fake.on("GET", "/play/get.json", {fake_reply(200, reply.text())});
    fake.on("GET", cdn(0), {delivery});
    zorvi_run run(location(), online_env("null"));
    long peak = 0;
    while (!run.exited()) {
      peak = std::max(peak, run.peak_memory_kib());
      std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(run.wait_exit(60s), 0);
    EXPECT_EQ(run.lines().back(), "FINISHED 0");
    EXPECT_GE(last_position(run.lines()), 9.0);
    return peak;
  };
  // The clip, then bytes that are no media, each range as fast as it goes.
  auto by_ranges = [&](int64_t size) {
    fake_reply delivery(200, body, {{"Content-Type", "video/mp4"}});
    delivery.ranges = true;
    delivery.filler = static_cast<uint64_t>(size) - body.size();
    return delivery;
  };
  fake_reply whole_announced;
  whole_announced.head = "HTTP/1.1 206 Partial Content\r\nContent-Type: video/mp4\r\n"
                         "Content-Range: bytes 0-99999999999/100000000000\r\nContent-Length: 100000000000\r\n\r\n";
  whole_announced.body = body;
  whole_announced.filler = velor_test::fake_endless;
  const long plain = play_peak_kib(real, by_ranges(real));
  const long huge = play_peak_kib(announced, by_ranges(announced));
  const long answered_huge = play_peak_kib(real, whole_announced);
  RecordProperty("peak_kib_plain", static_cast<int>(plain));
  RecordProperty("peak_kib_100_gb", static_cast<int>(huge));
  RecordProperty("peak_kib_100_gb_answered", static_cast<int>(answered_huge));
#ifndef __SANITIZE_ADDRESS__  // its quarantine keeps the freed blocks behind the reader
  // The largest window ahead and what is kept behind the reader, with room.
  EXPECT_LT(huge - plain, 96 * 1024) << "peak " << huge << " KiB against " << plain << " KiB";
  EXPECT_LT(answered_huge - plain, 96 * 1024) << "peak " << answered_huge << " KiB against " << plain << " KiB";
#endif
}

}  // namespace
