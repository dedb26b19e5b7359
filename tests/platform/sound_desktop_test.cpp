// Real sound through the private PulseAudio server, recorded from the null
// sink's monitor.
#include "platform/sound/dsound.h"
#include "tests/platform/support/monitor_recorder.h"
#include "tests/platform/support/temp_folder.h"
#include "tests/platform/support/tone_feeder.h"
#include "tests/platform/support/wav_analysis.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class SoundServer : public ::testing::TestWithParam<const char*> {};

TEST_P(SoundServer, ToneComesBackFromTheMonitorAtItsFrequencyWithoutGaps) {
  ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr) << "needs the private sound server";
  setenv("VELOR_AUDIO_SINK", GetParam(), 1);
  wav_test::temp_folder tmp;
  std::string rec_path = tmp.file("rec.wav");
  wav_test::tone_spec tone;  // 1 kHz at 44100 Hz, stereo
  platform::wave_format f = wav_test::pcm16(tone.rate, tone.channels);

  platform::dsound_library lib;
  ASSERT_TRUE(platform::dsound_load(lib));
  std::unique_ptr<platform::dsound_device> device;
  ASSERT_EQ(lib.create(nullptr, device), platform::ds_ok);
  platform::dsound_buffer_desc desc;
  desc.buffer_bytes = f.avg_bytes_per_sec;
  desc.format = &f;
  std::unique_ptr<platform::dsound_buffer> buffer;
  ASSERT_EQ(device->create_sound_buffer(desc, buffer), platform::ds_ok);

  wav_test::monitor_recorder recorder(rec_path);
  ASSERT_TRUE(recorder.start());
  ASSERT_TRUE(wav_test::feed_tone(*buffer, desc.buffer_bytes, tone, 2 * tone.rate));
  buffer.reset();
  recorder.stop();

  wav_test::wav_data w;
  ASSERT_TRUE(wav_test::read_wav(rec_path, w));
  ASSERT_EQ(w.rate, wav_test::monitor_recorder::rate);
  wav_test::tone_report r = wav_test::analyse_tone(w);
  ASSERT_TRUE(r.found) << "nothing was heard";
  EXPECT_NEAR(r.frequency, 1000.0, 10.0);
  EXPECT_NEAR(double(r.length()) / w.rate, 2.0, 0.02);
  EXPECT_LE(r.longest_gap, 3u);
  EXPECT_NEAR(r.peak, 0.5, 0.03);
}

INSTANTIATE_TEST_SUITE_P(Sinks, SoundServer, ::testing::Values("pulse", "alsa", ""),
                         [](const auto& info) {
                           std::string n = info.param;
                           return n.empty() ? std::string("FirstThatWorks") : n;
                         });

}  // namespace
