// The engine front end plays generated clips end to end on the private X
// display and PulseAudio null sink: what it prints, what the null sink's
// monitor recorded, what the engine window shows, and how plays end.
#include "PlayCore/ffmpeg/play/play_context.h"
#include "PlayCore/play_core_model.h"
#include "support/zorvi_fixture.h"
#include "tests/platform/support/monitor_recorder.h"
#include "tests/platform/support/wav_analysis.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

using namespace zorvi_test;
using namespace std::chrono_literals;

namespace {

class ZorviPlay : public front_end_test {
 protected:
  static std::string last(const std::vector<std::string>& lines) { return lines.empty() ? "" : lines.back(); }
  // The engine's top-level window once it is there (0 after 30 s without).
  static uint32_t engine_window(xcb_connection_t* c) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    uint32_t w = 0;
    while (!(w = find_top_level(c, "VLPlayVideoWnd")) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(5ms);
    return w;
  }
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
  // Mid-play: the engine's top-level window shows the moving picture. On a
  // loaded machine the first picture may come after the first second of
  // sound, so the window is read again until it shows one or the play ends.
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  const auto shows_picture = [&] { return std::set<uint32_t>(pixels.begin(), pixels.end()).size() > 50; };
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!shows_picture() && std::chrono::steady_clock::now() < deadline) {
    const std::vector<std::string> lines = run.lines();
    if (!lines.empty() && last(lines).rfind("FINISHED", 0) == 0) break;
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

// The times a thread of process `pid` named `name` was switched out (each
// wait it went into, each preemption); -1 when there is no such thread.
long thread_switches(pid_t pid, const std::string& name) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::string comm;
    std::getline(std::ifstream(task.path() / "comm"), comm);
    if (comm != name) continue;
    std::ifstream status(task.path() / "status");
    long total = 0;
    for (std::string line; std::getline(status, line);)
      if (line.find("ctxt_switches:") != std::string::npos) total += std::atol(line.c_str() + line.find(':') + 1);
    return total;
  }
  return -1;
}

// A play without pictures does no picture work: the picture thread sleeps
// from its start to the play's end (one that looked in every 30 ms woke
// about 70 times in these 2 s), while the statistics lines still carry the
// position to the end.
TEST_F(ZorviPlay, APlayWithoutPicturesLeavesThePictureThreadAsleep) {
  const std::string audio = clip("tone.m4a", "-f lavfi -i sine=frequency=440:sample_rate=44100 -t 2 -c:a aac");
  zorvi_run run({audio}, env("null"));
  long switches = -1;
  while (!run.exited()) {
    switches = std::max(switches, thread_switches(run.pid(), "vrender"));
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(run.wait_exit(60s), 0);
  const std::vector<std::string> lines = run.lines();
  EXPECT_EQ(last(lines), "FINISHED 0");
  double position = -1;
  for (const std::string& line : lines) position = std::max(position, status_position(line));
  EXPECT_GE(position, 1.9) << "the statistics did not reach the end";
  ASSERT_GE(switches, 0) << "no picture thread seen";
  EXPECT_LT(switches, 10) << "the picture thread woke up during the play";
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

// The output takes six channels at most: more are mixed down to 5.1 (its
// order FL FR FC LFE BL BR), and the file plays, its picture included.
TEST_F(ZorviPlay, FilesWithMoreThanSixChannelsAreMixedDownAndPlay) {
  // One tone on one channel of the file, silence on the others.
  auto tone_on = [](int channels, const char* layout, int channel) {
    std::string exprs;
    for (int c = 0; c < channels; ++c) exprs += std::string(c ? "|" : "") + (c == channel ? "0.5*sin(1000*2*PI*t)" : "0");
    return "-f lavfi -i 'aevalsrc=" + exprs + ":s=48000:c=" + layout + "' -t 1 ";
  };
  struct row {
    std::string name, args;
    int heard_on;  // the output channel the tone must come out of
    bool video;
  } rows[] = {
      {"7.1.mp4", "-f lavfi -i testsrc2=size=160x120:rate=25 " + tone_on(8, "7.1", 6) +
                      "-t 1 -c:v libx264 -pix_fmt yuv420p -c:a aac", 4, true},  // side left -> back left
      {"8ch.flac", tone_on(8, "7.1", 1) + "-c:a flac", 1, false},
      {"16ch.wav", tone_on(16, "hexadecagonal", 0) + "-c:a pcm_s16le", 0, false},
  };
  for (const row& r : rows) {
    const std::string path = clip(r.name, r.args);
    const std::string wav = dir_ / (r.name + ".out.wav");
    zorvi_run run({path}, env("wav:" + wav));
    EXPECT_EQ(run.wait_exit(60s), 0) << r.name;
    EXPECT_EQ(last(run.lines()), "FINISHED 0") << r.name;
    if (r.video) {
      EXPECT_NE(run.errors().find("ID_PLAYING"), std::string::npos) << r.name;
    }
    wav_test::wav_data out;
    ASSERT_TRUE(wav_test::read_wav(wav, out)) << r.name;
    ASSERT_EQ(out.channels, 6) << r.name;
    for (int c = 0; c < 6; ++c) {
      const wav_test::tone_report tone = wav_test::analyse_tone(out, c, 0.05);
      EXPECT_EQ(tone.found, c == r.heard_on) << r.name << " channel " << c;
      if (c == r.heard_on) {
        EXPECT_NEAR(static_cast<double>(tone.length()) / out.rate, 1.0, 0.05) << r.name;
      }
    }
  }
}

// A WAV file: 48 kHz mono 16-bit with the given format tag and `bytes` of noise.
std::string wav_file(uint16_t format_tag, uint32_t bytes) {
  auto le = [](uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  };
  std::string w = "RIFF" + le(36 + bytes, 4) + "WAVEfmt " + le(16, 4) + le(format_tag, 2) + le(1, 2) + le(48000, 4) +
                  le(96000, 4) + le(2, 2) + le(16, 2) + "data" + le(bytes, 4);
  for (uint32_t i = 0; i < bytes; ++i) w += static_cast<char>((i * 2654435761u) >> 24);
  return w;
}

// Success means something was shown or heard: a file with nothing the engine
// can play ends with an error code, at once.
TEST_F(ZorviPlay, AFileWithNothingToPlayEndsWithAnErrorCode) {
  const std::string subtitles = dir_ / "subs.srt";
  {
    std::ofstream(subtitles) << "1\n00:00:00,000 --> 00:00:01,000\nhello\n";
  }
  struct row {
    std::string name, content;
    int code;
  } rows[] = {
      {"subs.srt", "", zorvi::play_error_nothing_played},                         // no audio or video stream
      {"subs.mkv", "", zorvi::play_error_nothing_played},
      {"unknown_codec.wav", wav_file(0x5555, 48000), zorvi::play_error_nothing_played},  // no decoder opens
      {"no_samples.wav", wav_file(1, 0), zorvi::play_error_nothing_played},             // no frame decodes
      {"empty.mp4", "", zorvi::compose_open_error(2902)},
  };
  ASSERT_TRUE(make_clip(dir_ / "subs.mkv", "-i " + subtitles + " -c:s srt"));
  for (const row& r : rows) {
    const std::string path = dir_ / r.name;
    if (!r.content.empty() || r.name == "empty.mp4") std::ofstream(path, std::ios::binary) << r.content;
    zorvi_run run({path}, env("null"));
    EXPECT_EQ(run.wait_exit(20s), 1) << r.name;
    EXPECT_EQ(last(run.lines()), "FINISHED " + std::to_string(r.code)) << r.name;
  }
}

TEST_F(ZorviPlay, MissingFileEndsWithTheOpenError) {
  zorvi_run run({dir_ / "missing.mp4"}, env("null"));
  EXPECT_EQ(run.wait_exit(60s), 1);
  EXPECT_EQ(last(run.lines()), "FINISHED -62634");  // the local-file open failure
}

// Started with fewer and fewer free descriptors, the front end always ends
// by itself with an error (the engine's set-up failure among them) and never
// aborts; with enough of them it plays. Two are the least: the unwinder of
// C++ exceptions takes them at start.
TEST_F(ZorviPlay, WithTooFewDescriptorsThePlayEndsWithAnErrorNotAnAbort) {
  const std::string path =
      clip("short.mp4", "-f lavfi -i testsrc2=size=160x120:rate=25 -t 1 -c:v libx264 -pix_fmt yuv420p");
  bool setup_failed = false;
  int free = 2;
  for (;; ++free) {
    ASSERT_LT(free, 64) << "never played";
    zorvi_run run({path}, env("null"), std::string(), "VelorZorvi", free);
    const int code = run.wait_exit(60s);
    if (code == 0) break;
    ASSERT_TRUE(code == 1 || code == 2) << free << " free: exit " << code << "\n" << run.errors();
    setup_failed = setup_failed || last(run.lines()) == "FINISHED " + std::to_string(play_error_video_window);
  }
  EXPECT_TRUE(setup_failed) << "no run ended with the set-up failure; plays from " << free << " free";
}

// A window shown again while the play goes on (a first map, or after being
// covered or hidden) shows its picture again at once, not with the next one.
TEST_F(ZorviPlay, AWindowShownAgainWhilePlayingShowsItsPictureAtOnce) {
  // A picture every 4 s: the next one is far off.
  const std::string path =
      clip("slow.mp4", "-f lavfi -i testsrc2=size=160x120:rate=0.25 -t 12 -c:v libx264 -pix_fmt yuv420p");
  zorvi_run run({path}, env("null"));
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  const uint32_t w = engine_window(c);
  ASSERT_NE(w, 0u);
  int width = 0, height = 0;
  const auto shows_picture = [&] {
    const std::vector<uint32_t> pixels = grab(c, w, width, height);
    return std::set<uint32_t>(pixels.begin(), pixels.end()).size() > 50;
  };
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!shows_picture() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(shows_picture()) << "the first picture never showed";

  xcb_unmap_window(c, w);
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // done on the server
  EXPECT_FALSE(shows_picture()) << "still seen while hidden";
  const auto mapped = std::chrono::steady_clock::now();
  xcb_map_window(c, w);
  xcb_flush(c);
  while (!shows_picture() && std::chrono::steady_clock::now() - mapped < 3s) std::this_thread::sleep_for(5ms);
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - mapped);
  EXPECT_LT(waited.count(), 1000) << "the picture came back only with the next one";
  xcb_disconnect(c);
  run.signal(SIGTERM);
  run.wait_exit(30s);
}

TEST_F(ZorviPlay, ClosingTheEngineWindowEndsWithTheDestroyedCode) {
  const std::string path =
      clip("long.mp4", "-f lavfi -i testsrc2=size=160x120:rate=25 -t 20 -c:v libx264 -pix_fmt yuv420p");
  zorvi_run run({path}, env("null"));
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  const uint32_t w = engine_window(c);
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
