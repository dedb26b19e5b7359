#pragma once
// What an end-to-end play must have shown and sounded: a moving picture of
// the clip's width grabbed from the engine's window, and the clip's tone
// recorded from the sound server for the clip's length.
#include "tests/platform/support/wav_analysis.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace zorvi_test {

inline void expect_moving_picture(const std::vector<uint32_t>& pixels, int width, int clip_width) {
  ASSERT_FALSE(pixels.empty()) << "no picture grabbed from the engine window";
  EXPECT_EQ(width, clip_width);
  const std::set<uint32_t> colours(pixels.begin(), pixels.end());
  EXPECT_GT(colours.size(), 50u) << "uniform picture";
}

inline void expect_tone(const std::string& wav_path, double frequency, double seconds) {
  wav_test::wav_data wav;
  ASSERT_TRUE(wav_test::read_wav(wav_path, wav));
  const wav_test::tone_report tone = wav_test::analyse_tone(wav, 0, 0.02);
  ASSERT_TRUE(tone.found) << "no sound reached the sink";
  EXPECT_NEAR(tone.frequency, frequency, 10.0);
  EXPECT_NEAR(static_cast<double>(tone.length()) / wav.rate, seconds, 0.3);
}

}  // namespace zorvi_test
