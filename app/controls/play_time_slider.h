#pragma once
// The seek bar of the control bar. Its value is the play position in
// milliseconds. A click on the groove seeks to the point at once; a drag of
// the handle seeks once, when it is released; while the user holds the
// slider, positions from the engine do not move it. Over the slider a thin
// marker follows the mouse and a tip shows the time under it. The slider
// never talks to the engine: the control bar seeks on signalChangedSeek.
#include "app/controls/slider_press.h"

#include <QSlider>
#include <QStyleOptionSlider>

class CVLPlayPointTipPanel;
class QLabel;

class CVLPlayTimeSlider : public QSlider {
  Q_OBJECT

 public:
  explicit CVLPlayTimeSlider(QWidget* parent = nullptr);
  ~CVLPlayTimeSlider() override;

  // The look while playing (true), or the idle look with tip and marker
  // hidden.
  void SetActive(bool active);
  // An engine position; ignored while the user holds the slider.
  void SetPlayValue(int value);
  // Places the tip over the mouse and shows the time in it.
  void MoveTip(int seconds);

  CVLPlayPointTipPanel* Tip() const { return m_pTip; }
  QLabel* Marker() const { return m_pMarker; }

  // The three looks.
  static const char* const kActiveStyle;
  static const char* const kIdleStyle;
  static const char* const kMouseLeftStyle;

 signals:
  void signalChangedSeek(int value);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QStyleOptionSlider StyleOption() const;
  int ValueAt(const QPoint& point) const;
  void SetLook(const char* style_sheet);
  void ShowMarkerAt(int x);
  void ShowTip(int seconds);
  void HideTipAndMarker();

  CVLPlayPointTipPanel* m_pTip;
  SliderPress m_press;  // handle down, pressed
  QLabel* m_pMarker;
};
