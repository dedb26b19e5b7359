/*
 * Holds back a window drag until a press has clearly become one: Press arms it, and Move either
 * starts the drag or drops it.
 */
#include "app/controls/window_drag_gesture.h"

#include "app/controls/window_drag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

void WindowDragGesture::Press(const QMouseEvent* press) {
  armed_ = true;
  press_global_ = press->globalPos();
}

bool WindowDragGesture::Move(QWidget* widget, const QMouseEvent* move) {
  if (!armed_) return false;
  // The release may have gone elsewhere; a move without the left button ends the gesture.
  if (!(move->buttons() & Qt::LeftButton)) {
    armed_ = false;
    return false;
  }
  // Horizontal and vertical travel add up: 6 right and 4 down count as 10.
  if ((move->globalPos() - press_global_).manhattanLength() < QApplication::startDragDistance()) return false;
  armed_ = false;
  // The window follows from where the press was, not from here.
  const QMouseEvent press(QEvent::MouseButtonPress, widget->mapFromGlobal(press_global_), press_global_,
                          Qt::LeftButton, Qt::LeftButton, move->modifiers());
  start_window_drag(widget, &press);
  return true;
}
