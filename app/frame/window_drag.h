#pragma once
// Moving and resizing a frameless window from a mouse press. The window
// manager does it when there is one (startSystemMove/startSystemResize);
// without one the window follows the mouse until the button is released.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>

class QWidget;

namespace velor {

// Moves `window` (a top-level widget) with the mouse from a press on
// `pressed` (the widget that got the press, `window` or a child of it) at
// the global point `press`.
void StartWindowMove(QWidget* window, QWidget* pressed, const QPoint& press);

// Resizes `window` by `edges` with the mouse, as above.
void StartWindowResize(QWidget* window, QWidget* pressed, const QPoint& press, Qt::Edges edges);

// The geometry a manual resize gives: `start` with the given edges moved by
// `delta`, kept at least `minimum` in size (the opposite edges stay put).
QRect ResizedGeometry(const QRect& start, Qt::Edges edges, const QPoint& delta, const QSize& minimum);

}  // namespace velor
