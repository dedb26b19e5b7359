#include "app/controls/window_drag.h"

#include "platform/window/desktop.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

platform::move_resize direction_of(Qt::Edges edges) {
  using m = platform::move_resize;
  const bool left = edges & Qt::LeftEdge, right = edges & Qt::RightEdge;
  if (edges & Qt::TopEdge) return left ? m::size_top_left : right ? m::size_top_right : m::size_top;
  if (edges & Qt::BottomEdge) return left ? m::size_bottom_left : right ? m::size_bottom_right : m::size_bottom;
  if (left) return m::size_left;
  if (right) return m::size_right;
  return m::move;
}

// Lets go of the pointer and asks the window manager to move or resize the
// window from the press at `press` (the manager follows the pointer from
// there, so a drag begun before the hand-over loses nothing). (Qt's
// startSystemMove/startSystemResize send the pointer's position mapped to the
// screen a second time, and the manager then moves the window by the window's
// own offset.)
bool system_move_resize(QWidget* window, Qt::Edges edges, const QPoint& press) {
  QWindow* handle = window->windowHandle();
  if (!handle || !platform::window_manager_running()) return false;
  handle->setMouseGrabEnabled(false);
  return platform::begin_move_resize(window->winId(), press.x(), press.y(), direction_of(edges), 1);
}

// Without a window manager: the window follows the left button anywhere in
// the application until it is released.
class manual_drag : public QObject {
 public:
  manual_drag(QWidget* window, const QPoint& press_global, Qt::Edges edges)
      : window_(window), press_(press_global), start_(window->geometry()), edges_(edges) {
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseMove && window_) {
      const auto* move = static_cast<QMouseEvent*>(event);
      if (move->buttons() & Qt::LeftButton) {
        const QPoint delta = move->globalPos() - press_;
        if (edges_ == Qt::Edges())
          window_->move(start_.topLeft() + delta);
        else
          window_->setGeometry(resized_geometry(start_, edges_, delta, window_->minimumSize()));
        return false;
      }
    }
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseMove || !window_) deleteLater();
    return false;
  }

 private:
  QPointer<QWidget> window_;
  const QPoint press_;
  const QRect start_;
  const Qt::Edges edges_;
};

void start(QWidget* window, const QMouseEvent* press, Qt::Edges edges) {
  window = window->window();
  if (!system_move_resize(window, edges, press->globalPos())) new manual_drag(window, press->globalPos(), edges);
}

}  // namespace

QRect resized_geometry(const QRect& start, Qt::Edges edges, const QPoint& delta, const QSize& minimum) {
  int left = start.left(), top = start.top(), right = start.right(), bottom = start.bottom();
  if (edges & Qt::LeftEdge) left = std::min(left + delta.x(), right + 1 - minimum.width());
  if (edges & Qt::RightEdge) right = std::max(right + delta.x(), left - 1 + minimum.width());
  if (edges & Qt::TopEdge) top = std::min(top + delta.y(), bottom + 1 - minimum.height());
  if (edges & Qt::BottomEdge) bottom = std::max(bottom + delta.y(), top - 1 + minimum.height());
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

void start_window_drag(QWidget* window, const QMouseEvent* press) { start(window, press, Qt::Edges()); }

void start_window_resize(QWidget* window, const QMouseEvent* press, Qt::Edges edges) { start(window, press, edges); }

void drag_on_left_press(QWidget* window, QMouseEvent* press) {
  if (press->button() != Qt::LeftButton) return;
  start_window_drag(window, press);
  press->ignore();
}
