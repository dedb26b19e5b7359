#pragma once
// The volume slider of the control bar (0..100). A click on the groove jumps
// to the point; a drag reports every new value while it moves and once more
// when the handle is released. Each value the user sets pops up the volume
// prompt on the floating layer and the slider's value tip.
#include "app/controls/slider_press.h"

#include <QSlider>
#include <QStyleOptionSlider>

class CVLVolumeSlider : public QSlider {
  Q_OBJECT

 public:
  explicit CVLVolumeSlider(QWidget* parent = nullptr);
  ~CVLVolumeSlider() override;

  // The value under the event's point (not clamped to the range).
  int ValueFromPos(const QMouseEvent* event) const;
  // Sets the value with its prompt and tip, unless the user holds the slider.
  void SetValueTip(int value);
  // "音量：<value>%" on the floating layer.
  void ShowVolumePrompt(int value);

 signals:
  void signalChangedSeek(int value);
  void signalChangingSeek(int value);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void ShowValueTip();
  QStyleOptionSlider StyleOption() const;

  SliderPress m_press;  // handle down, pressed
  int m_nLastDragValue = 0;
};
