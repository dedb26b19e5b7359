// The sound output through the private PulseAudio server, recorded from the
// null sink's monitor.
#include "PlayCore/ffmpeg/output/audio_out.h"
#include "tests/PlayCore/ffmpeg/support/output_feeder.h"
#include "tests/platform/support/monitor_recorder.h"
#include "tests/platform/support/temp_folder.h"
#include "tests/platform/support/tone_feeder.h"
#include "tests/platform/support/wav_analysis.h"

#include <gtest/gtest.h>

#include <cstdlib>

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace {

// Plays `seconds` of a 1 kHz tone at the volume and returns what the monitor heard.
wav_test::tone_report hear_tone(const std::string& folder, int volume, double seconds, double amplitude) {
  // This has to come before init, which picks the sink. Unlike a Scoped_Env it is not undone and
  // stays set for the rest of the process.
  setenv("VELOR_AUDIO_SINK", "pulse", 1);
  std::string rec = folder + "/rec.wav";
  wav_test::tone_spec tone;
  tone.amplitude = amplitude;
  auto out = zorvi::create_audio_out("dsound");
  EXPECT_EQ(out->init(tone.rate, tone.channels, AV_SAMPLE_FMT_S16, 0), 0);
  int lr[2] = {volume, volume};
  out->control(zorvi::ao_control_set_volume, lr);
  wav_test::monitor_recorder recorder(rec);
  // The recording starts before the first sample is played, or the beginning of the tone would be
  // missing. The checks here are EXPECT because ASSERT cannot be used in a function that returns a
  // value.
  EXPECT_TRUE(recorder.start());
  EXPECT_TRUE(engine_test::play_through(*out, wav_test::make_tone(tone, static_cast<size_t>(seconds * tone.rate))));
  // The output is closed while the monitor still records, so the end of the tone is caught before
  // the recorder stops.
  out.reset();
  recorder.stop();
  wav_test::wav_data w;
  EXPECT_TRUE(wav_test::read_wav(rec, w));
  EXPECT_EQ(w.rate, wav_test::monitor_recorder::rate);
  return wav_test::analyse_tone(w);
}

TEST(AudioOutDsoundOnPulse, ToneIsHeardAtItsFrequencyLengthAndLoudness) {
  // Without the sound server the test fails instead of being skipped.
  ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr) << "needs the private sound server";
  wav_test::temp_folder tmp;
  wav_test::tone_report r = hear_tone(tmp.path(), 100, 2.0, 0.5);
  ASSERT_TRUE(r.found) << "nothing was heard";
  EXPECT_NEAR(r.frequency, 1000.0, 10.0);
  // The length is counted in frames; divided by the recording rate it is in seconds, with 20 ms
  // allowed either way.
  EXPECT_NEAR(double(r.length()) / wav_test::monitor_recorder::rate, 2.0, 0.02);
  EXPECT_LE(r.longest_gap, 3u) << "ending at frame " << r.gap_end << " of " << r.first << ".." << r.last;
  EXPECT_NEAR(r.peak, 0.5, 0.03);
}

TEST(AudioOutDsoundOnPulse, VolumeFiftyIsHeardAtHalfTheAmplitude) {
  ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr) << "needs the private sound server";
  wav_test::temp_folder tmp;
  wav_test::tone_report r = hear_tone(tmp.path(), 50, 1.0, 0.8);
  ASSERT_TRUE(r.found);
  // Amplitude 0.8 at volume 50 gives 0.8 * 50 / 100 = 0.4.
  EXPECT_NEAR(r.peak, 0.4, 0.03);
  EXPECT_NEAR(r.frequency, 1000.0, 10.0);
}

}  // namespace
