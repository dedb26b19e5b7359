/*
 * Both entry points first ask the platform through the window's native handle, and fall back to a
 * ManualDrag when there is no handle or the request is refused. That object filters the pressed
 * widget's events and works out each geometry from the one recorded at the press, so a clamped
 * step does not distort the next. ResizedGeometry does the arithmetic and keeps no state.
 */
#include "app/frame/window_drag.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace velor {
namespace {

// Follows the mouse on the pressed widget until the left button is released,
// then removes itself.
class ManualDrag : public QObject {
 public:
  // The pressed widget is the parent, so the filter goes with it if it is destroyed in mid-drag.
  ManualDrag(QWidget* window, QWidget* pressed, const QPoint& press, Qt::Edges edges)
      : QObject(pressed), window_(window), press_(press), start_(window->geometry()), edges_(edges) {
    pressed->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::MouseMove) {
      const auto* e = static_cast<QMouseEvent*>(event);
      // A move without the left button means the release was missed, so the drag ends here.
      if (!(e->buttons() & Qt::LeftButton) || !window_) return Finish();
      const QPoint delta = e->globalPos() - press_;
      if (edges_ == Qt::Edges())
        window_->move(start_.topLeft() + delta);
      else
        window_->setGeometry(ResizedGeometry(start_, edges_, delta, window_->minimumSize()));
      return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) return Finish();
    return false;
  }

 private:
  bool Finish() {
    // Deleted later because the object is still running inside its own event filter.
    deleteLater();
    return false;
  }

  QPointer<QWidget> window_;
  const QPoint press_;
  const QRect start_;
  const Qt::Edges edges_;
};

}  // namespace

QRect ResizedGeometry(const QRect& start, Qt::Edges edges, const QPoint& delta, const QSize& minimum) {
  int left = start.left(), top = start.top(), right = start.right(), bottom = start.bottom();
  // QRect's right() is left + width - 1, hence the + 1. With left 100, right 299, minimum width
  // 150 and a delta of 80, min(180, 150) gives 150, leaving exactly 150 pixels.
  if (edges & Qt::LeftEdge) left = std::min(left + delta.x(), right + 1 - minimum.width());
  if (edges & Qt::RightEdge) right = std::max(right + delta.x(), left - 1 + minimum.width());
  if (edges & Qt::TopEdge) top = std::min(top + delta.y(), bottom + 1 - minimum.height());
  if (edges & Qt::BottomEdge) bottom = std::max(bottom + delta.y(), top - 1 + minimum.height());
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

void StartWindowMove(QWidget* window, QWidget* pressed, const QPoint& press) {
  QWindow* handle = window->windowHandle();
  if (handle && handle->startSystemMove()) return;
  new ManualDrag(window, pressed, press, Qt::Edges());
}

void StartWindowResize(QWidget* window, QWidget* pressed, const QPoint& press, Qt::Edges edges) {
  QWindow* handle = window->windowHandle();
  if (handle && handle->startSystemResize(edges)) return;
  new ManualDrag(window, pressed, press, edges);
}

}  // namespace velor
