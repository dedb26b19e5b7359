/*
 * Remembers one press between Begin and End, so the owning slider can tell a handle drag from a
 * groove jump and hold off outside values.
 */
#include "app/controls/slider_press.h"

#include "app/controls/slider_geometry.h"

#include <QMouseEvent>

std::optional<int> SliderPress::Begin(const QSlider& slider, const QStyleOptionSlider& option, QMouseEvent* press) {
  pressed_ = true;
  handle_down_ = false;
  const std::optional<int> jump = JumpValueOfPress(slider, option, *press);
  if (jump) press->accept();
  return jump;
}

bool SliderPress::End() {
  pressed_ = false;
  const bool dragged = handle_down_;
  handle_down_ = false;
  return dragged;
}
