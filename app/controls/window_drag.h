#pragma once
// Moving and resizing a frameless window with the mouse (stands for
// releasing the mouse capture and sending WM_SYSCOMMAND with SC_MOVE, 0xF012,
// or SC_SIZE). The window manager does it when there is one
// (_NET_WM_MOVERESIZE); without one the window follows the mouse itself
// until the button is released. A window manager's move takes the pointer:
// where a click or double click must still arrive, start the drag only once
// the mouse has moved (window_drag_gesture.h).
#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>

class QMouseEvent;
class QWidget;

// Call from a mousePressEvent with the left button down: `window`'s window
// moves with the mouse from the press.
void start_window_drag(QWidget* window, const QMouseEvent* press);

// The same for a resize by the given edges.
void start_window_resize(QWidget* window, const QMouseEvent* press, Qt::Edges edges);

// The geometry a resize by hand gives: `start` with the given edges moved by
// `delta`, kept at least `minimum` in size (the opposite edges stay put).
QRect resized_geometry(const QRect& start, Qt::Edges edges, const QPoint& delta, const QSize& minimum);

// The press of the frameless dialogs: the left button starts the drag and the
// press is marked ignored; the dialog's own handling follows as usual.
void drag_on_left_press(QWidget* window, QMouseEvent* press);
