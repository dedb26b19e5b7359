/*
 * Brings engine positions, presses and mouse moves together on one slider. A press runs through
 * Begin, the base class and SetHandleHeld in that order, and End closes it at the release; in
 * between, SetPlayValue changes nothing. Seeks go out through signalChangedSeek rather than
 * valueChanged, so an engine position set here is not reported back as a seek. Marker and tip
 * appear on enter or move and go away on leave, hide, close or the idle look.
 */
#include "app/controls/play_time_slider.h"

#include "app/controls/play_point_tip_panel.h"
#include "app/controls/restyle.h"
#include "app/controls/slider_geometry.h"
#include "app/controls/slider_press.h"
#include "app/frame/main_frame.h"

#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

#include <algorithm>

// The rules of all three looks select the object name VideoPlayTime_Slider, so they have no effect
// on a slider with another name.
const char* const CVLPlayTimeSlider::kActiveStyle =
    "QSlider#VideoPlayTime_Slider{border-image:none;}\t\t\t\t\t\t   "
    "QSlider#VideoPlayTime_Slider::sub-page:horizontal{border-image: url(:/skin/qslidermousein_played.png);} "
    "\t\t\t\t\t\t   "
    "QSlider#VideoPlayTime_Slider::groove:horizontal{border-image: url(:/skin/qslidermousein_normal.png);} "
    "\t\t\t\t\t\t   "
    "QSlider#VideoPlayTime_Slider::handle:horizontal{margin: 0px 0px 0px -1px;border-image: none;}";
const char* const CVLPlayTimeSlider::kIdleStyle =
    "QSlider#VideoPlayTime_Slider{border-image:none;}\t\t\t\t\t\t   "
    "QSlider#VideoPlayTime_Slider::sub-page:horizontal{border-image: url(:/skin/qslidermouseout_played.png);} "
    "\t\t\t\t\t\t   "
    "QSlider#VideoPlayTime_Slider::groove:horizontal{border-image: url(:/skin/qslidermouseout_normal.png);} "
    "\t\t\t\t\t\t   "
    "QSlider#VideoPlayTime_Slider::handle:horizontal{margin: 0px 0px 0px -2px;border-image: none;}";
// The idle look's images with the active look's -1px handle margin.
const char* const CVLPlayTimeSlider::kMouseLeftStyle =
    "QSlider#VideoPlayTime_Slider{border-image:none;}\t\t\t\t\t\t   "
    "QSlider#VideoPlayTime_Slider::sub-page:horizontal{border-image: url(:/skin/qslidermouseout_played.png);} "
    "\t\t\t\t\t\t   "
    "QSlider#VideoPlayTime_Slider::groove:horizontal{border-image: url(:/skin/qslidermouseout_normal.png);} "
    "\t\t\t\t\t\t   "
    "QSlider#VideoPlayTime_Slider::handle:horizontal{margin: 0px 0px 0px -1px;border-image: none;}";

CVLPlayTimeSlider::CVLPlayTimeSlider(QWidget* parent)
    : QSlider(parent), m_pTip(new CVLPlayPointTipPanel(this)), m_pMarker(new QLabel(this)) {
  m_pTip->hide();
  m_pMarker->setObjectName("Label_PlayTimeSliderBall");
  m_pMarker->setFixedSize(2, 26);
  m_pMarker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  m_pMarker->setAlignment(Qt::AlignCenter);
  m_pMarker->setPixmap(QPixmap(":/skin/timeball.png"));
  m_pMarker->move(0, 0);
  // The marker sits right under the cursor. With tracking on, it receives moves made without a
  // button and the label passes them up to the slider; otherwise they would end at the marker.
  m_pMarker->setMouseTracking(true);
  m_pMarker->hide();
}

CVLPlayTimeSlider::~CVLPlayTimeSlider() = default;

void CVLPlayTimeSlider::SetActive(bool active) {
  if (active) {
    SetLook(kActiveStyle);
    return;
  }
  SetLook(kIdleStyle);
  HideTipAndMarker();
}

void CVLPlayTimeSlider::SetPlayValue(int value) {
  if (!m_press.Held()) setValue(value);
}

void CVLPlayTimeSlider::MoveTip(int seconds) {
  int x = PlayPointTipLeft(mapFromGlobal(QCursor::pos()).x(), width());
  // The tip sits at a fixed height over the bottom of the main window.
  const QWidget* frame = g_pMainFrame ? static_cast<QWidget*>(g_pMainFrame) : window();
  m_pTip->move(frame->mapToGlobal(QPoint(x, frame->height() - 116)));
  m_pTip->SetTipTime(seconds);
}

// initStyleOption is protected in QSlider, so the option is built here and handed to the free
// geometry functions. It is made afresh for each use because the handle's place depends on the
// current value.
QStyleOptionSlider CVLPlayTimeSlider::StyleOption() const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  return option;
}

int CVLPlayTimeSlider::ValueAt(const QPoint& point) const { return SliderValueUnder(*this, StyleOption(), point); }

void CVLPlayTimeSlider::SetLook(const char* style_sheet) {
  setStyleSheet(style_sheet);
  restyle(this);
}

void CVLPlayTimeSlider::ShowMarkerAt(int x) {
  if (m_pMarker->isHidden()) {
    m_pMarker->show();
    m_pMarker->raise();
  }
  // Centres the two-pixel marker on the cursor: for x = 100 it covers columns 99 and 100.
  m_pMarker->move(x - 1, 0);
}

void CVLPlayTimeSlider::ShowTip(int seconds) {
  if (m_pTip->isHidden()) {
    m_pTip->show();
    m_pTip->raise();
  }
  MoveTip(seconds);
}

void CVLPlayTimeSlider::HideTipAndMarker() {
  m_pTip->hide();
  m_pMarker->hide();
}

void CVLPlayTimeSlider::mousePressEvent(QMouseEvent* event) {
  // Begin has to see the handle where the user pressed, so it runs before the base class can
  // change anything; isSliderDown tells about this press only after the base class has run.
  const std::optional<int> jump = m_press.Begin(*this, StyleOption(), event);
  QSlider::mousePressEvent(event);
  m_press.SetHandleHeld(isSliderDown());
  if (!jump) return;
  // The base class would page towards the point while the button is held.
  setRepeatAction(QAbstractSlider::SliderNoAction);
  setValue(*jump);
  emit signalChangedSeek(*jump);
}

void CVLPlayTimeSlider::mouseReleaseEvent(QMouseEvent* event) {
  QSlider::mouseReleaseEvent(event);
  // End is false after a groove press, whose seek went out at the press, so only a handle drag
  // seeks here.
  if (m_press.End()) emit signalChangedSeek(value());
}

void CVLPlayTimeSlider::mouseMoveEvent(QMouseEvent* event) {
  QSlider::mouseMoveEvent(event);
  if (!isEnabled() || !isVisible()) return;
  ShowMarkerAt(event->pos().x());
  // A point beside the groove gives a value outside the range, hence the clamp. The division drops
  // the rest: 61999 ms shows as 61 s.
  ShowTip(std::clamp(ValueAt(event->pos()), minimum(), maximum()) / 1000);
}

void CVLPlayTimeSlider::enterEvent(QEvent* event) {
  QSlider::enterEvent(event);
  if (!isEnabled() || !isVisible()) return;
  SetLook(kActiveStyle);
  ShowMarkerAt(mapFromGlobal(QCursor::pos()).x());
  // The tip starts with the play position; the first mouse move replaces it with the time under
  // the mouse.
  ShowTip(value() / 1000);
}

void CVLPlayTimeSlider::leaveEvent(QEvent* event) {
  QSlider::leaveEvent(event);
  if (!isEnabled()) return;
  SetLook(kMouseLeftStyle);
  HideTipAndMarker();
}

void CVLPlayTimeSlider::resizeEvent(QResizeEvent* event) {
  QSlider::resizeEvent(event);
  m_pMarker->setFixedSize(2, height());
}

void CVLPlayTimeSlider::closeEvent(QCloseEvent* event) {
  QSlider::closeEvent(event);
  HideTipAndMarker();
}

void CVLPlayTimeSlider::hideEvent(QHideEvent* event) {
  QSlider::hideEvent(event);
  // Hiding the marker explicitly keeps it from coming back by itself when the slider is shown
  // again.
  HideTipAndMarker();
}
