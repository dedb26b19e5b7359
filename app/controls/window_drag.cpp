#include "app/controls/window_drag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

// Follows the mouse anywhere in the application until the button is released.
class manual_drag : public QObject {
 public:
  manual_drag(QWidget* window, const QPoint& press_global)
      : window_(window), grab_offset_(press_global - window->frameGeometry().topLeft()) {
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseMove) {
      const auto* move = static_cast<QMouseEvent*>(event);
      if (window_ && (move->buttons() & Qt::LeftButton)) window_->move(move->globalPos() - grab_offset_);
    } else if (event->type() == QEvent::MouseButtonRelease || !window_) {
      deleteLater();
    }
    return false;
  }

 private:
  QPointer<QWidget> window_;
  QPoint grab_offset_;
};

}  // namespace

void start_window_drag(QWidget* window, const QMouseEvent* press) {
  window = window->window();
  if (QWindow* handle = window->windowHandle())
    if (handle->startSystemMove()) return;
  new manual_drag(window, press->globalPos());
}

void drag_on_left_press(QWidget* window, QMouseEvent* press) {
  if (press->button() != Qt::LeftButton) return;
  start_window_drag(window, press);
  press->ignore();
}
