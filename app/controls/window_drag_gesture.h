#pragma once
// A left press on a bar that becomes a drag of the whole window only once the
// pointer has moved the application's drag distance: a window manager's move
// takes the pointer for itself, and clicks and double clicks on the bar must
// still arrive.
#include <QPoint>

class QMouseEvent;
class QWidget;

class WindowDragGesture {
 public:
  // A left press where a drag may start.
  void Press(const QMouseEvent* press);
  // Starts the drag of `widget`'s window once the pointer, the left button
  // held, has gone far enough; true when this move started it.
  bool Move(QWidget* widget, const QMouseEvent* move);
  void Cancel() { armed_ = false; }
  bool Armed() const { return armed_; }

 private:
  bool armed_ = false;
  QPoint press_global_;
};
