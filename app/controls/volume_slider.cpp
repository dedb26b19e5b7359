/*
 * Keeps the volume value, its tool tip and the prompt on the floating layer in step. Outside
 * values enter through SetValueTip, which is ignored during a press and emits neither seek signal.
 * User changes go through m_press as Begin, base class, SetHandleHeld and End, and leave as
 * signalChangingSeek during a drag and signalChangedSeek at a jump or release.
 */
#include "app/controls/volume_slider.h"

#include "app/controls/slider_geometry.h"
#include "app/controls/slider_press.h"
#include "app/frame/main_float_layer.h"

#include <QMouseEvent>
#include <QToolTip>

#include <algorithm>

CVLVolumeSlider::CVLVolumeSlider(QWidget* parent) : QSlider(parent) {
  // The value tip shows the value.
  connect(this, &QSlider::valueChanged, this, [this](int value) { setToolTip(QString::number(value)); });
  // valueChanged fires only on a change, so the starting value needs its tip set here.
  setToolTip(QString::number(value()));
}

CVLVolumeSlider::~CVLVolumeSlider() = default;

QStyleOptionSlider CVLVolumeSlider::StyleOption() const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  return option;
}

int CVLVolumeSlider::ValueFromPos(const QMouseEvent* event) const {
  return SliderValueUnder(*this, StyleOption(), event->pos());
}

void CVLVolumeSlider::SetValueTip(int value) {
  if (m_press.Held()) return;
  setValue(value);
  // Reads the value back because setValue clamps it to the range: 120 on a 0..100 slider prompts
  // 100.
  ShowVolumePrompt(this->value());
  ShowValueTip();
}

void CVLVolumeSlider::ShowVolumePrompt(int value) {
  if (g_pMainFloatLayer) g_pMainFloatLayer->ShowPromptMsg(QString("音量：%1%").arg(value));
}

void CVLVolumeSlider::ShowValueTip() { QToolTip::showText(mapToGlobal(QPoint(10, -40)), toolTip(), this); }

void CVLVolumeSlider::mousePressEvent(QMouseEvent* event) {
  const std::optional<int> jump = m_press.Begin(*this, StyleOption(), event);
  QSlider::mousePressEvent(event);
  m_press.SetHandleHeld(isSliderDown());
  if (!jump) return;
  // The base class would page towards the point while the button is held.
  setRepeatAction(QAbstractSlider::SliderNoAction);
  setValue(*jump);
  ShowVolumePrompt(*jump);
  // Must follow setValue: the tip text is refreshed by valueChanged, and ShowValueTip shows
  // whatever text is set then.
  ShowValueTip();
  emit signalChangedSeek(*jump);
}

void CVLVolumeSlider::mouseMoveEvent(QMouseEvent* event) {
  QSlider::mouseMoveEvent(event);
  // After a groove jump the handle is not held, so further moves report nothing.
  if (!m_press.HandleHeld()) return;
  const int value = std::clamp(ValueFromPos(event), minimum(), maximum());
  if (value == m_nLastDragValue) return;
  m_nLastDragValue = value;
  ShowVolumePrompt(value);
  ShowValueTip();
  emit signalChangingSeek(value);
}

void CVLVolumeSlider::mouseReleaseEvent(QMouseEvent* event) {
  QSlider::mouseReleaseEvent(event);
  if (m_press.End()) emit signalChangedSeek(value());
}
