/*
 * Turns mouse points into slider values and tip positions, using the rectangles the slider's style
 * reports. JumpValueOfPress rests on SliderValueUnder, which rests on SliderValueAt; only the
 * first clamps to the range.
 */
#include "app/controls/slider_geometry.h"

#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <climits>
#include <cmath>

int SliderValueAt(int minimum, int maximum, Qt::Orientation orientation, const QRect& groove, int slider_height,
                  const QPoint& point) {
  double fraction;
  if (orientation == Qt::Horizontal) {
    if (groove.width() <= 0) return minimum;
    // With range 0..1000 and a groove 200 wide starting at 10, x = 60 gives 0.25 and so 250.
    fraction = static_cast<double>(point.x() - groove.left()) / groove.width();
  } else {
    if (slider_height <= 0) return minimum;
    fraction = static_cast<double>(slider_height - point.y()) / slider_height;
  }
  const double value = std::trunc(minimum + (static_cast<double>(maximum) - minimum) * fraction);
  // Converting a double outside int's range is undefined, so the ends are caught before the cast.
  if (value <= INT_MIN) return INT_MIN;
  if (value >= INT_MAX) return INT_MAX;
  return static_cast<int>(value);
}

int PlayPointTipLeft(int cursor_x, int slider_width) {
  int x = cursor_x - 22;
  if (x < 13) x = 13;
  // This check comes last and wins: at width 400 a cursor at 390 gives 368, then 343. Below a
  // width of 57 the result is negative.
  if (x + 44 > slider_width) x = slider_width - 57;
  return x;
}

int SliderValueUnder(const QSlider& slider, const QStyleOptionSlider& option, const QPoint& point) {
  const QRect groove = slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, &slider);
  return SliderValueAt(slider.minimum(), slider.maximum(), slider.orientation(), groove, slider.height(), point);
}

std::optional<int> JumpValueOfPress(const QSlider& slider, const QStyleOptionSlider& option,
                                    const QMouseEvent& press) {
  if (press.button() != Qt::LeftButton) return std::nullopt;
  const QRect handle = slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider);
  if (handle.contains(press.pos())) return std::nullopt;
  return std::clamp(SliderValueUnder(slider, option, press.pos()), slider.minimum(), slider.maximum());
}
