// The front end against a PulseAudio server of the test's own: the end of a
// play follows its last sound, whole; a server that stops answering (SIGSTOP)
// before or during a play holds nothing up for longer than the deadline, a
// quit not at all, and once it answers again the rest of the sound is heard
// in step with the picture.
#include "support/zorvi_control.h"
#include "support/zorvi_fixture.h"
#include "tests/platform/support/monitor_recorder.h"
#include "tests/platform/support/private_sound_server.h"
#include "tests/platform/support/wav_analysis.h"
#include "tests/support/eventually.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

using namespace zorvi_test;
using namespace std::chrono_literals;

namespace {

class ZorviSoundServer : public front_end_test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.running());
    recorder_address_ = std::make_unique<velor_test::Scoped_Env>("PULSE_SERVER", server_.address());
  }
  std::vector<std::pair<std::string, std::string>> env_on_server(const std::string& sink) const {
    auto e = env(sink);
    e.emplace_back("PULSE_SERVER", server_.address());
    return e;
  }
  static std::string last_line(zorvi_run& run) {
    const std::vector<std::string> lines = run.lines();
    return lines.empty() ? "" : lines.back();
  }
  static double last_position(zorvi_run& run) {
    double position = -1;
    for (const std::string& line : run.lines()) position = std::max(position, status_position(line));
    return position;
  }
  // A clip of `seconds` whose tone rises by 400 Hz a second, from 300 Hz: its
  // pitch tells its time in the clip.
  std::string rising_clip(int seconds) {
    return clip("rising" + std::to_string(seconds) + ".mp4",
                "-f lavfi -i testsrc2=size=160x120:rate=25 -f lavfi -i "
                "'aevalsrc=0.4*sin(2*PI*(300*t+200*t*t)):s=48000:c=mono' -t " +
                    std::to_string(seconds) + " -c:v libx264 -g 25 -pix_fmt yuv420p -c:a aac");
  }
  // Stops the server in the play until 4.5 s after the stop, past the
  // deadline at which the output counts it lost; the time of the continue.
  double stop_past_the_deadline(zorvi_run& run);

  wav_test::private_sound_server server_;
  std::unique_ptr<velor_test::Scoped_Env> recorder_address_;  // parec records this server
};

double steady_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double ZorviSoundServer::stop_past_the_deadline(zorvi_run& run) {
  const auto stopped = std::chrono::steady_clock::now();
  server_.pause();
  EXPECT_TRUE(velor_test::eventually(
      [&] { return run.errors().find("device stopped answering") != std::string::npos; }, 15s));
  std::this_thread::sleep_until(stopped + 4500ms);
  server_.resume();
  return steady_seconds();
}

// The time in the clip of the picture on the screen at `when` (steady-clock
// seconds), from a picture trace: the last picture shown by then, run on to
// `when` by at most its own duration; NaN when none was.
double picture_time_at(const std::string& trace_path, double when, double picture_seconds) {
  std::ifstream in(trace_path);
  std::string line;
  double origin = NAN, time = NAN;
  while (std::getline(in, line)) {
    if (std::sscanf(line.c_str(), "# at_s counts from %lf", &origin) == 1 || line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    double at = 0, pts = 0;
    std::string event;
    if (!(fields >> at >> pts >> event) || event != "shown" || origin + at > when) continue;
    time = pts + std::min(when - (origin + at), picture_seconds);
  }
  return time;
}

// The sound of the rising tone (recorded by a timed recorder) comes back
// within a second of the server's continue at `continued`, in step with the
// picture of the trace.
void expect_sound_back_in_step(const wav_test::monitor_recorder& recorder, const wav_test::wav_data& wav,
                               const std::string& trace, double continued) {
  const size_t frame_bytes = static_cast<size_t>(wav.channels * wav.bits / 8);
  const auto played_at = [&](size_t frame) { return recorder.played_at(wav.data_offset + frame * frame_bytes); };
  // The first frame played after the continue (played_at grows with the frame).
  size_t low = 0, high = wav.frames();
  while (low < high) {
    const size_t mid = (low + high) / 2;
    if (played_at(mid) < continued) low = mid + 1;
    else high = mid;
  }
  size_t back = low;
  while (back < wav.frames() && std::fabs(wav.sample(back, 0)) < 0.05) ++back;
  ASSERT_LT(back, wav.frames()) << "no sound after the continue";
  EXPECT_LT(played_at(back) - continued, 1.0) << "the sound came back late";

  // Its time in the clip, a third of a second on, from the pitch over a
  // fifth of a second, against the picture's then.
  const size_t from = back + wav.rate * 3 / 10, to = from + wav.rate / 5;
  ASSERT_LT(to, wav.frames()) << "the sound stopped soon after it came back";
  int rising = 0;
  for (size_t i = from + 1; i < to; ++i) rising += wav.sample(i - 1, 0) < 0 && wav.sample(i, 0) >= 0;
  const double sound_time = (rising / 0.2 - 300.0) / 400.0;
  const double picture_time = picture_time_at(trace, played_at((from + to) / 2), 0.04);
  EXPECT_NEAR(sound_time, picture_time, 0.1) << "sound and picture out of step";
}

// Seconds of the recording, in 10 ms steps, that carry sound.
double heard_seconds(const wav_test::wav_data& w) {
  const size_t step = static_cast<size_t>(w.rate / 100);
  int loud = 0;
  for (size_t at = 0; at + step <= w.frames(); at += step) {
    double peak = 0;
    for (size_t i = at; i < at + step; ++i) peak = std::max(peak, std::fabs(w.sample(i, 0)));
    if (peak > 0.05) ++loud;
  }
  return loud / 100.0;
}

// The sound's last 100 ms reach the speaker before the play ends, and the
// play ends once they did: the output's wait ends with its cursor at the end
// of what was written, not at its time limit; also when the server stops for
// a while as the end plays out (on a loaded machine the sound ends late).
TEST_F(ZorviSoundServer, ThePlayEndsWhenItsLastSoundWasHeardWhole) {
  // A second of 1 kHz at half scale, then 100 ms at a quarter: the tail.
  const std::string path =
      clip("tail.wav", "-f lavfi -i 'aevalsrc=(0.5-0.25*gte(t\\,1))*sin(1000*2*PI*t):s=48000:c=mono' -t 1.1 "
                       "-c:a pcm_s16le");
  for (const auto stop : {0ms, 800ms}) {
    SCOPED_TRACE("server stopped at the end for " + std::to_string(stop.count()) + " ms");
    wav_test::monitor_recorder recorder(dir_ / "rec.wav");
    ASSERT_TRUE(recorder.start());
    zorvi_run run({path}, env_on_server("pulse"));
    if (stop > 0ms) {
      ASSERT_TRUE(velor_test::eventually([&] { return run.errors().find("before playoffset") != std::string::npos; }));
      server_.pause();
      std::this_thread::sleep_for(stop);
      server_.resume();
    }
    ASSERT_EQ(run.wait_exit(60s), 0);
    recorder.stop();
    EXPECT_EQ(last_line(run), "FINISHED 0");

    const std::string errors = run.errors();
    const size_t after = errors.find("after playoffset: ");
    ASSERT_NE(after, std::string::npos) << "the play ended with nothing left to play";
    int cursor = -1, written = -2;
    ASSERT_EQ(std::sscanf(errors.c_str() + after, "after playoffset: %d, write_offset: %d", &cursor, &written), 2);
    EXPECT_EQ(cursor, written) << "the wait for the last sound ended at its time limit";

    wav_test::wav_data wav;
    ASSERT_TRUE(wav_test::read_wav(dir_ / "rec.wav", wav));
    const wav_test::tone_report tone = wav_test::analyse_tone(wav, 0, 0.02);
    ASSERT_TRUE(tone.found);
    if (stop == 0ms) {
      EXPECT_LT(tone.longest_gap, static_cast<size_t>(wav.rate / 500)) << "a gap in the sound";
    }
    // The tail: from the last sample at the louder level to the last sound.
    size_t loud_end = tone.first;
    for (size_t i = tone.first; i <= tone.last; ++i)
      if (std::fabs(wav.sample(i, 0)) > 0.3) loud_end = i;
    EXPECT_NEAR(static_cast<double>(tone.last - loud_end) / wav.rate, 0.1, 0.001) << "the tail is not whole";
  }
}

// Stopped before the play and all through it: the sound output's open gives
// up at the deadline and the play goes on to its end without sound, on the
// named sink as on the first that works, and ends while the server is still
// stopped.
TEST_F(ZorviSoundServer, AServerStoppedBeforeThePlayHoldsItUpForTheDeadlineAtMost) {
  const std::string path = clip("av.mp4",
                                "-f lavfi -i testsrc2=size=160x120:rate=25 -f lavfi -i sine=frequency=1000:sample_rate=48000 "
                                "-t 2 -c:v libx264 -pix_fmt yuv420p -c:a aac");
  server_.pause();
  for (const char* sink : {"pulse", ""}) {
    zorvi_run run({path}, env_on_server(sink));
    EXPECT_EQ(run.wait_exit(30s), 0) << sink;
    EXPECT_EQ(last_line(run), "FINISHED 0") << sink;
    EXPECT_GE(last_position(run), 1.9) << sink << ": the play did not reach its end";
  }
}

// Stopped before the play, and continued once the output gave up waiting
// for it: the play goes on without sound meanwhile, and the sound is heard
// within a second of the continue, in step with the picture, on the named
// sink as on the first that works. Stopped past the deadline again later in
// the play and continued, the sound comes back again.
TEST_F(ZorviSoundServer, AServerStoppedBeforeThePlayIsHeardOnceItAnswers) {
  struct row {
    const char* sink;
    bool stopped_again;
    int seconds;  // of the clip
  } rows[] = {{"", false, 6}, {"pulse", true, 12}};
  for (const row& r : rows) {
    SCOPED_TRACE(std::string("sink '") + r.sink + (r.stopped_again ? "', stopped again" : "'"));
    const std::string path = rising_clip(r.seconds);
    const std::string trace = dir_ / "trace.txt";
    std::remove(trace.c_str());
    wav_test::monitor_recorder recorder(dir_ / "rec.wav", true);
    ASSERT_TRUE(recorder.start());
    server_.pause();
    auto e = env_on_server(r.sink);
    e.emplace_back("VELOR_PICTURE_TRACE", trace);
    zorvi_run run({path}, e);
    const bool gave_up = velor_test::eventually(
        [&] { return run.errors().find("device does not answer") != std::string::npos; }, 15s);
    std::this_thread::sleep_for(500ms);
    server_.resume();
    ASSERT_TRUE(gave_up) << "the output did not give up waiting for the server";
    std::vector<double> continues{steady_seconds()};
    if (r.stopped_again) {
      std::this_thread::sleep_for(1500ms);
      continues.push_back(stop_past_the_deadline(run));
    }
    EXPECT_EQ(run.wait_exit(60s), 0);
    recorder.stop();
    EXPECT_EQ(last_line(run), "FINISHED 0");
    EXPECT_GE(last_position(run), r.seconds - 0.1) << "the play did not reach its end";

    wav_test::wav_data wav;
    ASSERT_TRUE(wav_test::read_wav(dir_ / "rec.wav", wav));
    for (size_t i = 0; i < continues.size(); ++i) {
      SCOPED_TRACE("continue " + std::to_string(i + 1));
      expect_sound_back_in_step(recorder, wav, trace, continues[i]);
    }
  }
}

// Stopped in the middle: a short stop only delays the sound; a stop past the
// deadline lets the play go on without sound to its end. A seek while the
// server is stopped restarts the output, and the dump of the output answers.
TEST_F(ZorviSoundServer, AServerStoppedInThePlayCostsTheDeadlineAtMost) {
  const std::string path = clip("av.mp4",
                                "-f lavfi -i testsrc2=size=160x120:rate=25 -f lavfi -i sine=frequency=1000:sample_rate=48000 "
                                "-t 4 -c:v libx264 -g 25 -pix_fmt yuv420p -c:a aac");
  for (const bool past_deadline : {false, true}) {
    SCOPED_TRACE(past_deadline ? "past the deadline" : "short");
    wav_test::monitor_recorder recorder(dir_ / "rec.wav");
    ASSERT_TRUE(recorder.start());
    zorvi_run run({path}, env_on_server("pulse"));
    ASSERT_TRUE(velor_test::eventually([&] { return last_position(run) >= 1.0; }));
    server_.pause();
    if (past_deadline) {
      ASSERT_TRUE(run.send("seek 0.5 2\n"));
      ASSERT_TRUE(run.send("dump ao\n"));
      EXPECT_TRUE(velor_test::eventually([&] { return run.errors().find(" delay ") != std::string::npos; }, 10s))
          << "the dump waited for the server";
      // The play ends while the server is still stopped.
      EXPECT_EQ(run.wait_exit(60s), 0);
      server_.resume();
    } else {
      std::this_thread::sleep_for(1s);
      server_.resume();
      EXPECT_EQ(run.wait_exit(60s), 0);
    }
    EXPECT_EQ(last_line(run), "FINISHED 0");
    EXPECT_GE(last_position(run), 3.9) << "the play did not reach its end";
    recorder.stop();
    if (!past_deadline) {
      // Nothing of the sound was lost.
      wav_test::wav_data wav;
      ASSERT_TRUE(wav_test::read_wav(dir_ / "rec.wav", wav));
      EXPECT_GT(heard_seconds(wav), 3.6);
    }
  }
}

// Stopped past the deadline in the middle of a play, then continued: while
// the server is silent the play goes on without sound (the picture follows
// the clock of a silent output); once the server answers again the output
// connects anew and the rest of the sound is heard within a second of the
// continue, in step with the picture.
TEST_F(ZorviSoundServer, AServerBackAfterTheDeadlineHearsTheRestOfTheSoundInStepWithThePicture) {
  const std::string path = rising_clip(9);
  const std::string trace = dir_ / "trace.txt";
  wav_test::monitor_recorder recorder(dir_ / "rec.wav", true);
  ASSERT_TRUE(recorder.start());
  auto e = env_on_server("pulse");
  e.emplace_back("VELOR_PICTURE_TRACE", trace);
  zorvi_run run({path}, e);
  ASSERT_TRUE(velor_test::eventually([&] { return last_position(run) >= 1.0; }));
  const double continued = stop_past_the_deadline(run);
  EXPECT_EQ(run.wait_exit(60s), 0);
  recorder.stop();
  EXPECT_EQ(last_line(run), "FINISHED 0");
  EXPECT_GE(last_position(run), 8.9) << "the play did not reach its end";

  wav_test::wav_data wav;
  ASSERT_TRUE(wav_test::read_wav(dir_ / "rec.wav", wav));
  expect_sound_back_in_step(recorder, wav, trace, continued);
}

// A quit never waits for the sound server: not while the output waits for a
// server that does not answer at the play's start (by standard input or the
// control server), nor while it connects again to one lost in the play. The
// play ends at once, as a quit.
TEST_F(ZorviSoundServer, AQuitNeverWaitsForASilentServer) {
  const std::string path = clip("av.mp4",
                                "-f lavfi -i testsrc2=size=160x120:rate=25 -f lavfi -i sine=frequency=1000:sample_rate=48000 "
                                "-t 8 -c:v libx264 -pix_fmt yuv420p -c:a aac");
  struct row {
    const char* when;
    bool by_control_server;
  } rows[] = {{"at the start", false}, {"at the start", true}, {"while connecting again", false}};
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.when) + (r.by_control_server ? ", by the control server" : ", by standard input"));
    const bool at_start = std::string(r.when) == "at the start";
    if (at_start) server_.pause();
    zorvi_run run({path}, env_on_server("pulse"));
    const unsigned port = ports_of(run).http;
    ASSERT_NE(port, 0u);
    if (at_start) {
      // The output's wait for the server begins after its primary buffer.
      ASSERT_TRUE(velor_test::eventually(
          [&] { return run.errors().find("ao_dsound: primary buffer created") != std::string::npos; }));
    } else {
      ASSERT_TRUE(velor_test::eventually([&] { return last_position(run) >= 1.0; }));
      server_.pause();
      ASSERT_TRUE(velor_test::eventually(
          [&] { return run.errors().find("device stopped answering") != std::string::npos; }, 15s));
    }
    const auto quit_at = std::chrono::steady_clock::now();
    if (r.by_control_server)
      curl(port, "/quit");
    else
      ASSERT_TRUE(run.send("quit\n"));
    const int code = run.wait_exit(30s);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - quit_at).count();
    server_.resume();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(last_line(run), "FINISHED 0");
    // The server's deadline is 3 s.
    EXPECT_LT(took, 2.0) << "the quit waited for the server";
  }
}

}  // namespace
