#pragma once
// Moving and resizing a frameless window with the mouse (stands for
// releasing the mouse capture and sending WM_SYSCOMMAND with SC_MOVE or
// SC_SIZE). The window manager does it when there is one
// (_NET_WM_MOVERESIZE); without one the window follows the mouse itself
// until the button is released.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>

class QMouseEvent;
class QWidget;

// Call from a mousePressEvent with the left button down: the window of
// `window` moves once the mouse has gone the drag distance with the button
// held. Until then the press stays a click, so that a second click can make
// it a double click (a window manager's move would take the second click).
void start_window_drag(QWidget* window, const QMouseEvent* press);

// Call from a mousePressEvent with the left button down: the window of
// `window` is resized at once by the given edges.
void start_window_resize(QWidget* window, const QMouseEvent* press, Qt::Edges edges);

// The geometry a resize by hand gives: `start` with the given edges moved by
// `delta`, kept at least `minimum` in size (the opposite edges stay put).
QRect resized_geometry(const QRect& start, Qt::Edges edges, const QPoint& delta, const QSize& minimum);
