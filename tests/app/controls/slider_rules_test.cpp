// The rules behind the sliders and their tip: the time texts, the value under
// a mouse point and the tip's place near both ends of the slider.
#include "app/controls/slider_geometry.h"
#include "app/controls/time_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

TEST(TimeText, FormFollowsTheRoundedDuration) {
  struct row {
    int seconds;
    double duration;
    const char* expected;
  } rows[] = {
      {0, 20.0, "00:00"},       {59, 60.0, "00:59"},          {61, 120.0, "01:01"},
      {3599, 3599.4, "59:59"},  {3599, 3599.5, "00:59:59"},   // 3599.5 rounds up to an hour
      {3600, 3600.0, "01:00:00"}, {0, 3600.0, "00:00:00"},    {36000 + 62, 40000.0, "10:01:02"},
      {5, 0.9, "00:05"},        // 0.9 s rounds to 1 s
      {0, 0.4, ""},             {5, 0.0, ""},                 {5, std::nan(""), ""},
      {-3, 20.0, "00:00"},      {400000, 400000.0, "111:06:40"},
  };
  for (const row& r : rows)
    EXPECT_EQ(TimeText(r.seconds, RoundedDuration(r.duration)).toStdString(), r.expected)
        << r.seconds << " of " << r.duration;
}

TEST(TimeText, RoundedDurationRoundsHalfUpAndStaysInRange) {
  EXPECT_EQ(RoundedDuration(19.49), 19);
  EXPECT_EQ(RoundedDuration(19.5), 20);
  EXPECT_EQ(RoundedDuration(-4.0), 0);
  EXPECT_EQ(RoundedDuration(1e300), INT_MAX);
  EXPECT_EQ(RoundedDuration(INFINITY), INT_MAX);
}

TEST(SliderGeometry, ValueUnderThePoint) {
  const QRect groove(10, 0, 200, 26);  // starts 10 px into the slider
  struct row {
    int minimum, maximum;
    Qt::Orientation orientation;
    QPoint point;
    int expected;
  } rows[] = {
      {0, 20000, Qt::Horizontal, {60, 5}, 5000},       // a quarter of a 20 s clip
      {0, 100, Qt::Horizontal, {10, 5}, 0},            {0, 100, Qt::Horizontal, {210, 5}, 100},
      {0, 100, Qt::Horizontal, {109, 5}, 49},          // 49.5 truncates
      {0, 100, Qt::Horizontal, {0, 5}, -5},            // left of the groove: not clamped here
      {0, 100, Qt::Horizontal, {260, 5}, 125},         {10, 20, Qt::Horizontal, {110, 5}, 15},
      {0, 100, Qt::Vertical, {5, 26}, 0},              {0, 100, Qt::Vertical, {5, 0}, 100},
      {0, 100, Qt::Vertical, {5, 13}, 50},
      {0, INT_MAX, Qt::Horizontal, {210, 5}, INT_MAX},  // a ten-day clip in milliseconds
  };
  for (const row& r : rows)
    EXPECT_EQ(SliderValueAt(r.minimum, r.maximum, r.orientation, groove, 26, r.point), r.expected)
        << r.point.x() << "," << r.point.y();
  EXPECT_EQ(SliderValueAt(7, 100, Qt::Horizontal, QRect(0, 0, 0, 26), 26, {5, 5}), 7) << "empty groove";
  EXPECT_EQ(SliderValueAt(7, 100, Qt::Vertical, groove, 0, {5, 5}), 7) << "no height";
}

TEST(SliderGeometry, TipStaysInsideTheSlider) {
  struct row {
    int cursor_x, width, expected;
  } rows[] = {
      {300, 600, 278},  // 22 px left of the cursor
      {0, 600, 13},     {35, 600, 13},  {36, 600, 14},  // never before 13
      {578, 600, 556},  {579, 600, 543},               // once x + 44 passes the width: width - 57
      {599, 600, 543},  {700, 600, 543},
  };
  for (const row& r : rows) EXPECT_EQ(PlayPointTipLeft(r.cursor_x, r.width), r.expected) << r.cursor_x;
}

}  // namespace
