// Text commands typed on the front end's standard input while a generated clip
// plays: pause and resume, seek, volume and mute, quit, the engine window's
// pause_hide, loadfile after a start at --ss, and hostile lines that must
// neither crash nor stop the play.
#include "tests/support/eventually.h"
#include "support/zorvi_fixture.h"
#include "tests/platform/support/monitor_recorder.h"
#include "tests/platform/support/wav_analysis.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <fstream>

using namespace zorvi_test;
using namespace std::chrono_literals;

namespace {

const std::string unknown_reply = "unkown command, type 'help' command for all supported now.\n";

using velor_test::eventually;

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// The positions that "dump playctx" replied with ("\tcmt <seconds> id ..."), in order.
std::vector<double> dumped_positions(const std::string& errors) {
  std::vector<double> out;
  for (size_t at = errors.find("\tcmt "); at != std::string::npos; at = errors.find("\tcmt ", at + 5))
    out.push_back(std::atof(errors.c_str() + at + 5));
  return out;
}

class ZorviCommands : public front_end_test {
 protected:
  std::string av_clip(int seconds) {
    return clip("av" + std::to_string(seconds) + ".mp4",
                "-f lavfi -i testsrc2=size=160x120:rate=25 -f lavfi -i sine=frequency=1000:sample_rate=48000 -t " +
                    std::to_string(seconds) + " -c:v libx264 -g 25 -pix_fmt yuv420p -c:a aac -metadata title=clipC");
  }

  // Asks the play for its position ("dump playctx") and waits for the reply;
  // -1 before the play context exists.
  static double position(zorvi_run& run) {
    const char* const no_context = "can not process command: dump\n";
    const std::string before = run.errors();
    const size_t replies = dumped_positions(before).size(), refusals = count_of(before, no_context);
    if (!run.send("dump playctx\n")) return -1;
    if (!eventually([&] {
          const std::string now = run.errors();
          return dumped_positions(now).size() > replies || count_of(now, no_context) > refusals;
        }, 20s))
      return -1;
    const std::vector<double> positions = dumped_positions(run.errors());
    return positions.size() > replies ? positions.back() : -1;
  }
  static bool reaches(zorvi_run& run, double seconds) {
    return eventually([&] { return position(run) >= seconds; });
  }
  static bool replied(zorvi_run& run, const std::string& text, size_t times = 1) {
    return eventually([&] { return count_of(run.errors(), text) >= times; });
  }
  // "quit" ends the play normally.
  static void quit(zorvi_run& run) {
    ASSERT_TRUE(run.send("quit\n"));
    EXPECT_EQ(run.wait_exit(60s), 0);
    EXPECT_NE(run.errors().find("Goodbye"), std::string::npos);
    const std::vector<std::string> lines = run.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "FINISHED 0");
  }
};

TEST_F(ZorviCommands, PauseHoldsThePositionAndSilencesTheSoundUntilPausedAgain) {
  const std::string path = av_clip(10);
  wav_test::monitor_recorder recorder(dir_ / "pause.wav");
  ASSERT_TRUE(recorder.start());
  zorvi_run run({path}, env("pulse"));
  ASSERT_TRUE(reaches(run, 1.0));

  ASSERT_TRUE(run.send("pause\n"));
  ASSERT_TRUE(replied(run, "ID_PAUSED"));
  // For a second and a half the position stays where the pause left it.
  const double held = position(run);
  ASSERT_GE(held, 1.0);
  const auto watch_until = std::chrono::steady_clock::now() + 1500ms;
  while (std::chrono::steady_clock::now() < watch_until) EXPECT_DOUBLE_EQ(position(run), held);

  ASSERT_TRUE(run.send("pause\n"));
  EXPECT_TRUE(reaches(run, held + 1.0)) << "the play did not resume";
  const double last = position(run);
  EXPECT_EQ(count_of(run.errors(), "ID_PAUSED"), 1u);  // resuming replies nothing
  quit(run);
  recorder.stop();

  // The tone stops for the pause and comes back after it.
  wav_test::wav_data wav;
  ASSERT_TRUE(wav_test::read_wav(dir_ / "pause.wav", wav));
  const wav_test::tone_report tone = wav_test::analyse_tone(wav, 0, 0.02);
  ASSERT_TRUE(tone.found) << "no sound reached the null sink";
  EXPECT_GE(tone.longest_gap, static_cast<size_t>(wav.rate * 13 / 10)) << "no silence while paused";
  EXPECT_GE(tone.length(), tone.longest_gap + static_cast<size_t>(wav.rate * 3 / 2))
      << "too little sound around it: heard " << double(tone.gap_end - tone.longest_gap - tone.first) / wav.rate
      << " s before the pause at " << held << " s, " << double(tone.last - tone.gap_end) / wav.rate
      << " s after it until the quit at " << last << " s";
}

TEST_F(ZorviCommands, SeekMovesThePositionRelativeAndAbsolute) {
  const std::string path = av_clip(30);
  zorvi_run run({path}, env("null"));
  ASSERT_TRUE(reaches(run, 0.5));
  // Paused, only a seek can move the position (a paused play shows one
  // picture after a seek). Seeks land on key frames: the clip has one a second.
  ASSERT_TRUE(run.send("pause\n"));
  ASSERT_TRUE(replied(run, "ID_PAUSED"));
  const double before = position(run);
  ASSERT_TRUE(run.send("seek 10 0\n"));
  EXPECT_TRUE(eventually([&] {
    const double p = position(run);
    return p >= before + 9.0 && p < before + 11.0;
  })) << "the relative seek did not move the play from " << before;

  // Sent again until it acts: the engine refuses a seek within 51 ms of the last one.
  EXPECT_TRUE(eventually([&] {
    run.send("seek 3 2\n");
    const double p = position(run);
    return p >= 2.5 && p < 4.0;
  })) << "the absolute seek did not move the play back";
  ASSERT_TRUE(run.send("pause\n"));
  quit(run);
}

TEST_F(ZorviCommands, VolumeHalvesTheAmplitudeAndMuteSilences) {
  const std::string path =
      clip("tone.m4a", "-f lavfi -i sine=frequency=1000:sample_rate=48000 -t 12 -c:a aac -metadata title=clipT");
  wav_test::monitor_recorder recorder(dir_ / "volume.wav");
  ASSERT_TRUE(recorder.start());
  zorvi_run run({path}, env("pulse"));
  ASSERT_TRUE(reaches(run, 1.5));
  ASSERT_TRUE(run.send("volume 50 1\n"));
  const double halved_at = position(run);
  ASSERT_TRUE(reaches(run, halved_at + 1.5));
  ASSERT_TRUE(run.send("mute 1\n"));
  const double muted_at = position(run);
  ASSERT_TRUE(reaches(run, muted_at + 1.5));
  ASSERT_TRUE(run.send("mute 0\n"));
  const double unmuted_at = position(run);
  ASSERT_TRUE(reaches(run, unmuted_at + 1.0));
  quit(run);
  recorder.stop();

  wav_test::wav_data wav;
  ASSERT_TRUE(wav_test::read_wav(dir_ / "volume.wav", wav));
  const wav_test::tone_report tone = wav_test::analyse_tone(wav, 0, 0.005);
  ASSERT_TRUE(tone.found) << "no sound reached the null sink";
  // Mute: a second or more of silence inside the sound.
  EXPECT_GE(tone.longest_gap, static_cast<size_t>(wav.rate)) << "mute did not silence the play";
  // The first half second at full volume, the last half second at half.
  const wav_test::tone_levels levels = wav_test::start_and_end_levels(wav, tone);
  ASSERT_GT(levels.start, 0.05);
  EXPECT_NEAR(levels.end / levels.start, 0.5, 0.05) << "full " << levels.start << " after volume 50: " << levels.end;
}

TEST_F(ZorviCommands, PauseHideHidesAndShowsTheEngineWindow) {
  const std::string path = av_clip(10);
  zorvi_run run({path}, env("null"));
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  ASSERT_TRUE(eventually([&] { return find_top_level(c, "VLPlayVideoWnd") != 0; }));
  ASSERT_TRUE(reaches(run, 0.5));

  ASSERT_TRUE(run.send("pause_hide\n"));
  ASSERT_TRUE(replied(run, "ID_PAUSED"));
  EXPECT_TRUE(eventually([&] { return find_top_level(c, "VLPlayVideoWnd") == 0; })) << "still shown while paused";
  ASSERT_TRUE(run.send("pause_hide\n"));
  EXPECT_TRUE(eventually([&] { return find_top_level(c, "VLPlayVideoWnd") != 0; })) << "not shown again";
  const double resumed = position(run);
  EXPECT_TRUE(reaches(run, resumed + 0.5)) << "the play did not resume";
  xcb_disconnect(c);
  quit(run);
}

TEST_F(ZorviCommands, HostileLinesGetTheirRepliesAndThePlayGoesOn) {
  const std::string path = av_clip(10);
  zorvi_run run({path}, env("null"));
  ASSERT_TRUE(reaches(run, 0.5));

  const std::string marker = dir_ / "pwned";
  const std::string binary = std::string("\x00\xff\xfe\x1b[2J", 7) + "$(touch " + marker + ");`touch " + marker +
                             "`|sh\x07\n";
  ASSERT_TRUE(run.send(std::string(100 * 1024, 'z') + "\n"));    // 100 KiB, no command
  ASSERT_TRUE(run.send("seek " + std::string(3 << 20, '9') + " 0\n"));  // above the line limit
  ASSERT_TRUE(run.send(binary));
  ASSERT_TRUE(run.send("rm -rf /\nPAUSE\n\n\t \n"));
  ASSERT_TRUE(replied(run, unknown_reply, 6));  // the blank line is run too; the empty one is not

  ASSERT_TRUE(run.send("seek\nseek abc def\nseek nan 0\nseek 1e400 2\nvolume\nvolume 50\nmute\nloadfile x\n"));
  // "seek abc def" seeks by 0: text that is not a number counts as 0.
  ASSERT_TRUE(replied(run, "seek <value> [type]\n", 3));
  ASSERT_TRUE(replied(run, "volume <value> <absolute>\n", 2));
  EXPECT_TRUE(replied(run, "mute <boolean value>\n"));
  EXPECT_TRUE(replied(run, "loadfile <file_or_url> <append>\n"));
  // Extreme volumes are clamped, never overflow the gain.
  ASSERT_TRUE(run.send("volume 2147483647 1\nvolume -2147483648 1\nvolume 99999999999 1\n"));
  ASSERT_TRUE(run.send("contrast x\nvolume abc def\npause 99999999999999999999\n"));
  EXPECT_TRUE(replied(run, "ID_PAUSED"));
  ASSERT_TRUE(run.send("pause 0\n"));

  // Still playing and still answering. ("seek abc def" seeks by 0 from where
  // the play is, which lands on the key frame before it: here the start.)
  const double now = position(run);
  ASSERT_GE(now, 0.0);
  EXPECT_TRUE(reaches(run, now + 0.5));
  EXPECT_EQ(count_of(run.errors(), unknown_reply), 6u);
  quit(run);
  EXPECT_FALSE(std::ifstream(marker).good());
}

// "dump ao" answers with the output's own state while there is one, and the
// status line counts the decoder's faulty time stamps: a clip whose time
// stamps run backwards twice (three copies of one MPEG-TS file in a row).
TEST_F(ZorviCommands, TheDumpAndTheStatusLineReportLiveValues) {
  const std::string one = clip("one.ts", "-f lavfi -i testsrc2=size=160x120:rate=25 -f lavfi -i "
                                         "sine=frequency=1000:sample_rate=48000 -t 1 -c:v mpeg4 -c:a mp2");
  const std::string path = dir_ / "thrice.ts";
  {
    const std::string bytes = file_bytes(one);
    std::ofstream(path, std::ios::binary) << bytes << bytes << bytes;
  }
  zorvi_run run({path}, env("null"));
  ASSERT_TRUE(reaches(run, 0.2));
  ASSERT_TRUE(run.send("dump ao\n"));
  ASSERT_TRUE(replied(run, " delay "));
  EXPECT_EQ(run.errors().find("\tao unassigned"), std::string::npos);
  EXPECT_EQ(run.wait_exit(60s), 0);
  const std::vector<std::string> lines = run.lines();
  ASSERT_GE(lines.size(), 2u);
  const std::string& status = lines[lines.size() - 2];
  const size_t at = status.find(" f=2/2");
  EXPECT_TRUE(at != std::string::npos && (at + 6 == status.size() || status[at + 6] == ' ')) << status;
}

// "loadfile" during a play started at the command line's --ss: the file it
// loads starts there too (its first seconds never play) and plays to its end.
TEST_F(ZorviCommands, ALoadedFileStartsWhereTheCommandLineSays) {
  const std::string first = av_clip(30), loaded = av_clip(6);
  zorvi_run run({"--ss", "3", first}, env("null"));
  const auto at_the_start = [&] {
    for (const std::string& l : run.lines())
      if (status_position(l) >= 3) return true;
    return false;
  };
  ASSERT_TRUE(eventually(at_the_start, 30s));
  const size_t before = run.lines().size();
  ASSERT_TRUE(run.send("loadfile " + loaded + " 0\n"));
  EXPECT_EQ(run.wait_exit(60s), 0);
  const std::vector<std::string> lines = run.lines();
  EXPECT_EQ(lines.back(), "FINISHED 0");
  double lowest = 1e9, last = -1;
  for (size_t i = before; i < lines.size(); ++i) {
    const double p = status_position(lines[i]);
    if (p < 0) continue;
    lowest = std::min(lowest, p);
    last = p;
  }
  EXPECT_GE(lowest, 2.0) << "the loaded file started at its start";
  EXPECT_GE(last, 5.0) << "the loaded file did not play to its end";
  EXPECT_LT(last, 7.0) << "the first file played on";
}

TEST_F(ZorviCommands, ThePlayEndsByItselfWithTheConsoleOpenOrAtItsEnd) {
  const std::string path = av_clip(1);
  {
    zorvi_run run({path}, env("null"));  // standard input stays open and silent
    EXPECT_EQ(run.wait_exit(60s), 0);
    EXPECT_EQ(run.lines().back(), "FINISHED 0");
  }
  {
    zorvi_run run({path}, env("null"));
    ASSERT_TRUE(run.send("help"));  // a last line without a line break, then the end
    run.close_input();
    EXPECT_EQ(run.wait_exit(60s), 0);
    EXPECT_EQ(run.lines().back(), "FINISHED 0");
    EXPECT_EQ(run.errors().find("allowed commands:"), std::string::npos);  // its -1 reply is not shown
  }
}

}  // namespace
