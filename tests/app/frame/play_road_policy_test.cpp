// The main window's reading of status texts.
#include "app/frame/play_road_policy.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

// Rows that expect nothing also require seconds to be 0, so a rejected text may not leave a
// half-read number behind.
TEST(PlayRoadPolicy, StatusTextsGiveThePositionOrTheDuration) {
  struct text_case {
    const char* text;
    media_info::kind what;
    double seconds;
  };
  for (const text_case& c : {
           // A position needs ID_ST at the very start and the size fields after the number; a
           // duration needs its leading spaces. 01:02:03.04 gives 3600 + 120 + 3.04 = 3723.04,
           // while 1e306 hours overflow a double once turned into seconds and count as nothing.
           text_case{"ID_ST 12.5 A-V: 0.001 fd=   0 aq=1_2 vq=3_4 ca=   1.5MB sz=20.0MB bf=   0.0MB f=1/2",
                     media_info::position, 12.5},
           text_case{"ID_ST 7 x ca=0.0MB sz=0.0MB", media_info::position, 7},
           text_case{"ID_ST 7 no sizes", media_info::nothing, 0},
           text_case{" ID_ST 7 ca=0.0MB sz=0.0MB", media_info::nothing, 0},
           text_case{"  Duration: 01:02:03.04, start: 0.000000, bitrate: 128 kb/s", media_info::duration, 3723.04},
           text_case{"  Duration: 00:01:02.50, start: 0,000000, bitrate: 0 kb/s", media_info::duration, 62.5},
           text_case{"  Duration: 00:00:00.00, start: 0.000000, bitrate: 0 kb/s", media_info::duration, 0},
           text_case{"  Duration: N/A, start: 0.000000, bitrate: 0 kb/s", media_info::nothing, 0},
           text_case{"Duration: 01:02:03.04, start: 0.0, bitrate: 1 kb/s", media_info::nothing, 0},
           text_case{"  Duration: 1e306:00:00, start: 0.0, bitrate: 1 kb/s", media_info::nothing, 0},
           text_case{"ID_PLAYING", media_info::nothing, 0},
           text_case{"", media_info::nothing, 0},
       }) {
    const media_info info = parse_media_info(c.text);
    EXPECT_EQ(info.what, c.what) << c.text;
    EXPECT_DOUBLE_EQ(info.seconds, c.seconds) << c.text;
  }
}

TEST(PlayRoadPolicy, NumbersAreReadInTheCLocaleWhateverTheProcessLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string that the pointer refers to.
  const std::string saved = old ? old : "C";
  // A comma locale, when the system has one; the reading must not care.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  // Under a comma locale plain atof would stop at the dot and give 3.
  EXPECT_DOUBLE_EQ(c_atof("3.04"), 3.04);
  EXPECT_DOUBLE_EQ(c_atof("  12.5xyz"), 12.5);
  EXPECT_DOUBLE_EQ(c_atof("+2"), 2);
  EXPECT_DOUBLE_EQ(c_atof("-1.5"), -1.5);
  // The comma ends the number here, where a German locale would read 12.5.
  EXPECT_DOUBLE_EQ(c_atof("12,5"), 12);
  EXPECT_DOUBLE_EQ(c_atof("N/A"), 0);
  EXPECT_DOUBLE_EQ(c_atof(""), 0);
  // The locale is process-wide, so later tests would inherit it.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
