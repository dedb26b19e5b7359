// Real sound through the private PulseAudio server, recorded from the null
// sink's monitor.
#include "platform/sound/dsound.h"
#include "platform/sound/sound_sink.h"
#include "platform/sound/sink_pulse.h"
#include "tests/platform/support/monitor_recorder.h"
#include "tests/platform/support/private_sound_server.h"
#include "tests/platform/support/temp_folder.h"
#include "tests/platform/support/tone_feeder.h"
#include "tests/platform/support/wav_analysis.h"
#include "tests/support/eventually.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A one-second buffer of the format from the emulated device, as a player
// makes it; null when it cannot be made.
std::unique_ptr<platform::dsound_buffer> one_second_buffer(const platform::wave_format& f) {
  platform::dsound_library lib;
  std::unique_ptr<platform::dsound_device> device;
  if (!platform::dsound_load(lib) || lib.create(nullptr, device) != platform::ds_ok) return nullptr;
  platform::dsound_buffer_desc desc;
  desc.buffer_bytes = f.avg_bytes_per_sec;
  desc.format = &f;
  std::unique_ptr<platform::dsound_buffer> buffer;
  if (device->create_sound_buffer(desc, buffer) != platform::ds_ok) return nullptr;
  return buffer;
}

class SoundServer : public ::testing::TestWithParam<const char*> {};

TEST_P(SoundServer, ToneComesBackFromTheMonitorAtItsFrequencyWithoutGaps) {
  ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr) << "needs the private sound server";
  setenv("VELOR_AUDIO_SINK", GetParam(), 1);
  wav_test::temp_folder tmp;
  std::string rec_path = tmp.file("rec.wav");
  wav_test::tone_spec tone;  // 1 kHz at 44100 Hz, stereo
  platform::wave_format f = wav_test::pcm16(tone.rate, tone.channels);
  std::unique_ptr<platform::dsound_buffer> buffer = one_second_buffer(f);
  ASSERT_NE(buffer, nullptr);

  wav_test::monitor_recorder recorder(rec_path);
  ASSERT_TRUE(recorder.start());
  ASSERT_TRUE(wav_test::feed_tone(*buffer, f.avg_bytes_per_sec, tone, 2 * tone.rate));
  buffer.reset();
  recorder.stop();

  wav_test::wav_data w;
  ASSERT_TRUE(wav_test::read_wav(rec_path, w));
  ASSERT_EQ(w.rate, wav_test::monitor_recorder::rate);
  wav_test::tone_report r = wav_test::analyse_tone(w);
  ASSERT_TRUE(r.found) << "nothing was heard";
  EXPECT_NEAR(r.frequency, 1000.0, 10.0);
  EXPECT_NEAR(double(r.length()) / w.rate, 2.0, 0.02);
  EXPECT_LE(r.longest_gap, 3u) << "a gap ending " << double(r.gap_end - r.first) / w.rate << " s into the tone";
  EXPECT_NEAR(r.peak, 0.5, 0.03);
}

INSTANTIATE_TEST_SUITE_P(Sinks, SoundServer, ::testing::Values("pulse", "alsa", ""),
                         [](const auto& info) {
                           std::string n = info.param;
                           return n.empty() ? std::string("FirstThatWorks") : n;
                         });

// The pulse sink's count of played frames, around a pause and a restart.
TEST(PulseSink, PlayedFramesStandStillWhilePausedAndCountOnlyWhatWasWritten) {
  ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr) << "needs the private sound server";
  using namespace std::chrono_literals;
  auto sink = platform::make_sound_sink("pulse");
  const platform::sound_format format{48000, 2, 16};
  ASSERT_TRUE(sink->open(format));
  const std::vector<uint8_t> sound(size_t(format.rate) * format.frame_bytes(), 0x10);  // 1 s
  for (int run = 0; run < 2; ++run) {  // the second run follows a stop, as after a seek
    ASSERT_TRUE(sink->start());
    EXPECT_EQ(sink->played_frames(), 0);
    const size_t half = sound.size() / 2;
    size_t written = 0;
    while (written < half) {
      written += sink->write(sound.data() + written, std::min(sink->writable_bytes(), half - written));
      EXPECT_LE(sink->played_frames() * format.frame_bytes(), int64_t(written));
      std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(velor_test::eventually([&] { return sink->played_frames() > format.rate / 10; }));
    ASSERT_TRUE(sink->pause());
    std::this_thread::sleep_for(50ms);
    const int64_t paused_at = sink->played_frames();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(sink->played_frames(), paused_at) << "run " << run;
    ASSERT_TRUE(sink->resume());
    sink->play_queued();
    // All of it is heard, to the last frame once the sink has played it,
    // and no more than was written.
    EXPECT_TRUE(velor_test::eventually([&] { return sink->played_frames() * format.frame_bytes() == int64_t(half); }))
        << "run " << run << ": " << sink->played_frames();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(sink->played_frames() * format.frame_bytes(), int64_t(half)) << "run " << run;
    sink->stop();
  }
  sink->close();
}

// A player whose threads the machine does not run for half a second: what
// it wrote before is queued in the server and carries the sound over.
TEST(PulseSink, AWriterHeldUpForHalfASecondLeavesNoGap) {
  ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr) << "needs the private sound server";
  using namespace std::chrono_literals;
  wav_test::temp_folder tmp;
  const std::string rec_path = tmp.file("rec.wav");
  wav_test::tone_spec tone;
  tone.rate = 48000;
  const std::vector<int16_t> sound = wav_test::make_tone(tone, 2 * tone.rate);  // 2 s
  const size_t frame = sizeof(int16_t) * tone.channels;
  const auto* bytes = reinterpret_cast<const uint8_t*>(sound.data());
  const size_t total = sound.size() * sizeof(int16_t);

  auto sink = platform::make_sound_sink("pulse");
  ASSERT_TRUE(sink->open({tone.rate, tone.channels, 16}));
  wav_test::monitor_recorder recorder(rec_path);
  ASSERT_TRUE(recorder.start());
  ASSERT_TRUE(sink->start());
  size_t written = 0;
  const auto write_what_it_takes = [&] {
    written += sink->write(bytes + written, std::min(sink->writable_bytes(), total - written));
  };
  // As much as the server takes, then nothing for half a second.
  ASSERT_TRUE(velor_test::eventually([&] {
    write_what_it_takes();
    return written > 0 && sink->writable_bytes() == 0;
  }));
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(velor_test::eventually([&] {
    write_what_it_takes();
    return written == total;
  }));
  sink->play_queued();
  EXPECT_TRUE(velor_test::eventually([&] { return sink->played_frames() * int64_t(frame) == int64_t(total); }, 10s));
  sink->close();
  recorder.stop();

  wav_test::wav_data w;
  ASSERT_TRUE(wav_test::read_wav(rec_path, w));
  const wav_test::tone_report r = wav_test::analyse_tone(w);
  ASSERT_TRUE(r.found) << "nothing was heard";
  EXPECT_NEAR(double(r.length()) / w.rate, 2.0, 0.02);
  EXPECT_LE(r.longest_gap, 3u) << "a gap ending " << double(r.gap_end - r.first) / w.rate << " s into the tone";
}

// The volume is the stream's own in the server: a new stream plays at the
// volume the player gives it (full when it gives none), not at the one the
// server remembers from the program's last stream (module-stream-restore, as
// desktops load it).
TEST(PulseSink, ANewStreamPlaysAtThePlayersVolumeNotAtOneTheServerRemembers) {
  using namespace std::chrono_literals;
  wav_test::private_sound_server server;
  ASSERT_TRUE(server.running());
  velor_test::Scoped_Env address("PULSE_SERVER", server.address());
  ASSERT_EQ(std::system("pactl load-module module-stream-restore >/dev/null"), 0);
  wav_test::temp_folder tmp;
  wav_test::tone_spec tone;
  tone.rate = 48000;
  const std::vector<int16_t> sound = wav_test::make_tone(tone, tone.rate / 2);  // 0.5 s
  const auto* bytes = reinterpret_cast<const uint8_t*>(sound.data());
  const size_t total = sound.size() * sizeof(int16_t);
  const int64_t frames = static_cast<int64_t>(sound.size()) / tone.channels;

  // The peak heard of the tone played by a new stream, at `gain` when given.
  int round = 0;
  const auto peak_heard = [&](double gain) {
    const std::string rec_path = tmp.file("rec" + std::to_string(++round) + ".wav");
    platform::sink_pulse sink;
    if (!sink.open({tone.rate, tone.channels, 16})) return -1.0;
    if (gain != 1.0) sink.set_gain(gain);
    wav_test::monitor_recorder recorder(rec_path);
    if (!recorder.start() || !sink.start()) return -1.0;
    size_t written = 0;
    velor_test::eventually([&] {
      written += sink.write(bytes + written, std::min(sink.writable_bytes(), total - written));
      return written == total;
    });
    sink.play_queued();
    velor_test::eventually([&] { return sink.played_frames() == frames; }, 10s);
    sink.close();
    recorder.stop();
    wav_test::wav_data w;
    if (!wav_test::read_wav(rec_path, w)) return -1.0;
    return wav_test::analyse_tone(w).peak;
  };
  const double quiet = peak_heard(0.25);
  const double full = peak_heard(1.0);
  ASSERT_GT(quiet, 0.0) << "nothing was heard";
  EXPECT_NEAR(full / quiet, 4.0, 0.4) << "the second stream played at the first one's volume";
}

// A sink on a sound server of the test's own, which the test may stop.
class PulseSinkOnItsOwnServer : public ::testing::Test {
 protected:
  wav_test::private_sound_server server;
  velor_test::Scoped_Env address{"PULSE_SERVER", server.address()};
  const platform::sound_format format{48000, 2, 16};
};

// A server stopped with SIGSTOP answers nothing: the waits end at their
// deadline, a playing sink counts it lost, and once the server goes on a new
// sink plays again.
TEST_F(PulseSinkOnItsOwnServer, AServerThatStopsAnsweringCostsTheDeadlineAndNoMore) {
  ASSERT_TRUE(server.running());
  const std::vector<uint8_t> sound(size_t(format.rate) * format.frame_bytes() / 5, 0x10);  // 200 ms

  platform::sink_pulse sink;
  ASSERT_TRUE(sink.open(format));
  const auto write_all = [&] {
    size_t written = 0;
    return velor_test::eventually([&] {
      written += sink.write(sound.data() + written, std::min(sink.writable_bytes(), sound.size() - written));
      return written == sound.size();
    });
  };
  ASSERT_TRUE(sink.start());
  ASSERT_TRUE(write_all());
  ASSERT_TRUE(velor_test::eventually([&] { return sink.played_frames() > 0; }));
  server.pause();
  // The buffer's pump asks for the count all the time; so does this wait.
  EXPECT_TRUE(velor_test::eventually([&] { return sink.played_frames() >= 0 && sink.lost(); }, 15s));
  const int64_t lost_at = sink.played_frames();
  sink.write(sound.data(), sound.size());
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(sink.played_frames(), lost_at);
  sink.close();

  // Opening waits for the server no longer than the deadline.
  auto opened = std::async(std::launch::async, [&] { return sink.open(format); });
  const bool returned = opened.wait_for(15s) == std::future_status::ready;
  server.resume();
  ASSERT_TRUE(returned) << "open waited for the stopped server";
  EXPECT_FALSE(opened.get());
  EXPECT_TRUE(sink.timed_out());

  ASSERT_TRUE(sink.open(format));
  EXPECT_FALSE(sink.timed_out());
  ASSERT_TRUE(sink.start());
  ASSERT_TRUE(write_all());
  sink.play_queued();
  EXPECT_TRUE(velor_test::eventually([&] { return sink.played_frames() > 0; }));
  EXPECT_FALSE(sink.lost());
}

// Nothing counts as played sooner than it could have been heard: a run's
// count never passes the time since the run began, whether it is the first
// on a fresh server (whose sink still plays out what it held), a restart (as
// after a seek) or a resume after a pause, each a while after the stream was
// made or stopped (as while a player's first picture is drawn). The
// pictures start in step with this count.
TEST_F(PulseSinkOnItsOwnServer, NothingCountsAsPlayedBeforeItCouldBeHeard) {
  ASSERT_TRUE(server.running());
  const std::vector<uint8_t> sound(size_t(format.rate) * format.frame_bytes() / 2, 0x10);  // 500 ms
  // The server dates its count by its own estimate of the transport time.
  const int64_t slack = format.rate / 100;

  platform::sink_pulse sink;
  ASSERT_TRUE(sink.open(format));
  const char* const runs[] = {"first start", "restart", "resume"};
  for (const char* run : runs) {
    std::this_thread::sleep_for(200ms);
    const bool resume = std::string(run) == "resume";
    const int64_t before = resume ? sink.played_frames() : 0;
    const auto began = std::chrono::steady_clock::now();
    if (resume) {
      ASSERT_TRUE(sink.resume());
    } else {
      sink.stop();
      ASSERT_TRUE(sink.start());
      size_t written = 0;
      ASSERT_TRUE(velor_test::eventually([&] {
        written += sink.write(sound.data() + written, std::min(sink.writable_bytes(), sound.size() - written));
        return written == sound.size();
      }));
    }
    // Until a tenth of a second was heard (a fresh server's sink may hold
    // more than a second before it).
    int64_t played = before;
    for (auto until = began + 10s; played - before < format.rate / 10 && std::chrono::steady_clock::now() < until;) {
      played = sink.played_frames();
      const double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
      ASSERT_LE(played - before, static_cast<int64_t>(since * format.rate) + slack) << run << " at " << since << " s";
      std::this_thread::sleep_for(1ms);
    }
    EXPECT_GE(played - before, format.rate / 10) << run << ": not heard";
    if (std::string(run) == "restart") {
      ASSERT_TRUE(sink.pause());
    }
  }
  EXPECT_FALSE(sink.lost());
}

// A server that the machine does not run for a second plays nothing
// meanwhile: the count stands still soon after its last answer, not running on
// to all that was written (the pictures follow it); once the server runs
// again the count goes on to the end of the sound.
TEST_F(PulseSinkOnItsOwnServer, TheCountStandsSoonWhileTheServerDoesNotRun) {
  ASSERT_TRUE(server.running());
  const std::vector<uint8_t> sound(size_t(format.rate) * format.frame_bytes(), 0x10);  // 1 s

  platform::sink_pulse sink;
  ASSERT_TRUE(sink.open(format));
  ASSERT_TRUE(sink.start());
  size_t written = 0;
  ASSERT_TRUE(velor_test::eventually([&] {
    written += sink.write(sound.data() + written, std::min(sink.writable_bytes(), sound.size() - written));
    return written >= sound.size() * 9 / 10;
  }));
  ASSERT_TRUE(velor_test::eventually([&] { return sink.played_frames() > format.rate / 20; }));
  server.pause();
  const int64_t at_stop = sink.played_frames();
  int64_t most = at_stop;
  for (auto until = std::chrono::steady_clock::now() + 1s; std::chrono::steady_clock::now() < until;) {
    most = std::max(most, sink.played_frames());
    std::this_thread::sleep_for(5ms);
  }
  server.resume();
  EXPECT_LT(most - at_stop, format.rate * 2 / 5) << "counted on while the server did not run";
  const int64_t frames = static_cast<int64_t>(written) / format.frame_bytes();
  EXPECT_TRUE(velor_test::eventually([&] { return sink.played_frames() == frames; }))
      << sink.played_frames() << " of " << frames;
  EXPECT_FALSE(sink.lost());
}

// The buffer's cursor goes on when its server stops answering in the middle
// of the sound, so that what follows the sound is not held up for ever.
TEST(PulseSink, TheBufferPlaysOnWhenItsServerStopsAnswering) {
  using namespace std::chrono_literals;
  wav_test::private_sound_server server;
  ASSERT_TRUE(server.running());
  velor_test::Scoped_Env address("PULSE_SERVER", server.address());
  velor_test::Scoped_Env sink("VELOR_AUDIO_SINK", "pulse");
  wav_test::tone_spec tone;
  platform::wave_format f = wav_test::pcm16(tone.rate, tone.channels);
  std::unique_ptr<platform::dsound_buffer> buffer = one_second_buffer(f);
  ASSERT_NE(buffer, nullptr);

  auto fed = std::async(std::launch::async,
                        [&] { return wav_test::feed_tone(*buffer, f.avg_bytes_per_sec, tone, 3 * tone.rate); });
  ASSERT_TRUE(velor_test::eventually([&] {
    uint32_t play = 0;
    buffer->get_current_position(&play, nullptr);
    return play > f.avg_bytes_per_sec / 4;
  }));
  server.pause();
  const bool finished = fed.wait_for(20s) == std::future_status::ready;
  server.resume();
  ASSERT_TRUE(finished) << "the cursor waited for the stopped server";
  EXPECT_TRUE(fed.get());
}

}  // namespace
