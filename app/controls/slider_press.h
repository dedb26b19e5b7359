#pragma once
// The press and release both sliders share: a left press off the handle
// jumps to the point at once; a press on the handle drags it and is reported
// once, at the release. From press to release the slider is held, and values
// set from outside (the engine's positions) wait.
#include <optional>

class QMouseEvent;
class QSlider;
class QStyleOptionSlider;

class SliderPress {
 public:
  // Before the base class's press handling: the value a press off the handle
  // jumps to (the event is then accepted, the base class's paging stopped by
  // the owner).
  std::optional<int> Begin(const QSlider& slider, const QStyleOptionSlider& option, QMouseEvent* press);
  // After the base class's press handling: whether it took the handle.
  void SetHandleHeld(bool held) { handle_down_ = held; }
  // At the release: true when it ends a drag of the handle.
  bool End();

  bool Held() const { return pressed_; }
  bool HandleHeld() const { return handle_down_; }

 private:
  bool handle_down_ = false;
  bool pressed_ = false;
};
