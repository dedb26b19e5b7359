// The engine front end plays generated clips end to end on the private X
// display and PulseAudio null sink: what it prints, what the null sink's
// monitor recorded, what the engine window shows, and how plays end.
#include "support/zorvi_fixture.h"
#include "tests/platform/support/monitor_recorder.h"
#include "tests/platform/support/wav_analysis.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <set>

using namespace zorvi_test;
using namespace std::chrono_literals;

namespace {

class ZorviPlay : public front_end_test {
 protected:
  static std::string last(const std::vector<std::string>& lines) { return lines.empty() ? "" : lines.back(); }
};

// 3 s: a moving test picture and a 1 kHz tone.
const char* const av_clip_args =
    "-f lavfi -i testsrc2=size=320x240:rate=30 -f lavfi -i sine=frequency=1000:sample_rate=48000 -t 3 "
    "-c:v libx264 -pix_fmt yuv420p -c:a aac -metadata title=clipA";

TEST_F(ZorviPlay, AudioAndVideoPlayToTheEndInStepAndVisible) {
  const std::string path = clip("av.mp4", av_clip_args);
  wav_test::monitor_recorder recorder(dir_ / "rec.wav");
  ASSERT_TRUE(recorder.start());

  zorvi_run run({path}, env("pulse"));
  // Mid-play: the engine's top-level window shows the moving picture.
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (pixels.empty() && std::chrono::steady_clock::now() < deadline) {
    const std::vector<std::string> lines = run.lines();
    const bool midway = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
      return status_position(l) >= 1.0;
    });
    if (const uint32_t w = midway ? find_top_level(c, "VLPlayVideoWnd") : 0) pixels = grab(c, w, width, height);
    std::this_thread::sleep_for(5ms);
  }
  xcb_disconnect(c);
  EXPECT_EQ(run.wait_exit(60s), 0);
  recorder.stop();

  ASSERT_FALSE(pixels.empty()) << "no picture grabbed from the engine window";
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 240);
  const std::set<uint32_t> colours(pixels.begin(), pixels.end());
  EXPECT_GT(colours.size(), 50u) << "uniform picture";
  EXPECT_GT(std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return p > 0x202020; }),
            static_cast<long>(pixels.size() / 4))
      << "black picture";

  const std::vector<std::string> lines = run.lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(last(lines), "FINISHED 0");
  EXPECT_EQ(lines[0].rfind("  Duration: 00:00:03", 0), 0u) << lines[0];
  double previous = -1;
  int status_lines = 0;
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    const double pos = status_position(lines[i]);
    ASSERT_GE(pos, 0) << "not a statistics line: " << lines[i];
    EXPECT_GE(pos, previous) << lines[i];
    previous = pos;
    ++status_lines;
  }
  EXPECT_GE(status_lines, 2);
  EXPECT_GE(previous, 2.0);

  wav_test::wav_data wav;
  ASSERT_TRUE(wav_test::read_wav(dir_ / "rec.wav", wav));
  const wav_test::tone_report tone = wav_test::analyse_tone(wav, 0, 0.02);
  ASSERT_TRUE(tone.found) << "no sound reached the null sink";
  EXPECT_NEAR(tone.frequency, 1000.0, 10.0);
  EXPECT_NEAR(static_cast<double>(tone.length()) / wav.rate, 3.0, 0.15);
  EXPECT_LT(tone.longest_gap, static_cast<size_t>(wav.rate / 100)) << "a gap in the sound";  // 10 ms
}

TEST_F(ZorviPlay, AudioOnlyAndVideoOnlyEndWithZero) {
  const std::string audio = clip("tone.m4a", "-f lavfi -i sine=frequency=440:sample_rate=44100 -t 2 -c:a aac");
  const std::string video =
      clip("pictures.mp4", "-f lavfi -i testsrc2=size=160x120:rate=25 -t 2 -c:v libx264 -pix_fmt yuv420p");
  for (const std::string& path : {audio, video}) {
    zorvi_run run({path}, env("null"));
    EXPECT_EQ(run.wait_exit(60s), 0) << path;
    EXPECT_EQ(last(run.lines()), "FINISHED 0") << path;
  }
}

// Linux names are bytes: quotes, a leading '-', blanks and bytes that are not
// UTF-8 all name a file that plays; a play without a name ends with a code.
TEST_F(ZorviPlay, EveryFileNamePlaysAndEveryPlayEnds) {
  const std::string tone = clip("tone.m4a", "-f lavfi -i sine=frequency=440:sample_rate=44100 -t 0.3 -c:a aac");
  for (const std::string name : {"caf\xE9.m4a", "-dash.m4a", "say \"hi\".m4a", "\"begins.m4a", "a  b.m4a"}) {
    const std::string path = dir_ / name;
    ASSERT_EQ(std::rename(tone.c_str(), path.c_str()), 0) << name;
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--", path},
                                                  std::vector<std::string>{"--", name}}) {
      zorvi_run run(args, env("null"), dir_.path());
      EXPECT_EQ(run.wait_exit(60s), 0) << args.back();
      EXPECT_EQ(last(run.lines()), "FINISHED 0") << args.back();
    }
    ASSERT_EQ(std::rename(path.c_str(), tone.c_str()), 0);
  }
  zorvi_run empty({""}, env("null"));
  EXPECT_EQ(empty.wait_exit(60s), 1);
  EXPECT_EQ(last(empty.lines()), "FINISHED -22");
}

TEST_F(ZorviPlay, ABadCommandLinePrintsTheUsageAndFails) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--bogus", "a.mp4"},
                                                std::vector<std::string>{"-dash.mp4"},
                                                std::vector<std::string>{"--volume"},
                                                std::vector<std::string>{"a.mp4", "b.mp4"}}) {
    zorvi_run run(args, env("null"));
    EXPECT_EQ(run.wait_exit(60s), 2) << args.front();
    EXPECT_NE(run.errors().find("usage: VelorZorvi"), std::string::npos) << args.front();
    EXPECT_TRUE(run.lines().empty()) << args.front();
  }
}

TEST_F(ZorviPlay, MissingFileEndsWithTheOpenError) {
  zorvi_run run({dir_ / "missing.mp4"}, env("null"));
  EXPECT_EQ(run.wait_exit(60s), 1);
  EXPECT_EQ(last(run.lines()), "FINISHED -62634");  // the local-file open failure
}

TEST_F(ZorviPlay, ClosingTheEngineWindowEndsWithTheDestroyedCode) {
  const std::string path =
      clip("long.mp4", "-f lavfi -i testsrc2=size=160x120:rate=25 -t 20 -c:v libx264 -pix_fmt yuv420p");
  zorvi_run run({path}, env("null"));
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  uint32_t w = 0;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!w && std::chrono::steady_clock::now() < deadline) {
    w = find_top_level(c, "VLPlayVideoWnd");
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_NE(w, 0u);
  // The window manager's close box.
  auto atom = [c](const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = r ? r->atom : 0;
    std::free(r);
    return a;
  };
  xcb_client_message_event_t ev{};
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = w;
  ev.type = atom("WM_PROTOCOLS");
  ev.data.data32[0] = atom("WM_DELETE_WINDOW");
  ev.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
  xcb_flush(c);
  EXPECT_EQ(run.wait_exit(60s), 1);
  xcb_disconnect(c);
  EXPECT_EQ(last(run.lines()), "FINISHED -45535");
}

}  // namespace
