#pragma once
// Where a slider's handle is on the screen, as its style draws it, so that
// a test can grab it with the mouse.
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

namespace velor_test {

inline QRect slider_handle_rect(const QSlider* s) {
  QStyleOptionSlider o;
  o.initFrom(s);
  o.subControls = QStyle::SC_None;
  o.activeSubControls = QStyle::SC_None;
  o.orientation = s->orientation();
  o.minimum = s->minimum();
  o.maximum = s->maximum();
  o.tickPosition = s->tickPosition();
  o.tickInterval = s->tickInterval();
  o.upsideDown = s->orientation() == Qt::Horizontal ? s->invertedAppearance() : !s->invertedAppearance();
  o.direction = Qt::LeftToRight;
  o.sliderPosition = s->sliderPosition();
  o.sliderValue = s->value();
  o.singleStep = s->singleStep();
  o.pageStep = s->pageStep();
  if (s->orientation() == Qt::Horizontal) o.state |= QStyle::State_Horizontal;
  return s->style()->subControlRect(QStyle::CC_Slider, &o, QStyle::SC_SliderHandle, s);
}

// The screen point at a fraction of the slider's width, on its middle line.
inline QPoint slider_point(const QSlider* s, double fraction) {
  return s->mapToGlobal(QPoint(static_cast<int>(s->width() * fraction), s->height() / 2));
}

}  // namespace velor_test
