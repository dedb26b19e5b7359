#pragma once
// Dragging a frameless window by any point (stands for releasing the mouse
// capture and sending WM_SYSCOMMAND 0xF012). The window manager moves the
// window when it can; without one the window follows the mouse itself until
// the button is released.
class QMouseEvent;
class QWidget;

// Call from the window's mousePressEvent with the left button down.
void start_window_drag(QWidget* window, const QMouseEvent* press);

// The press of the frameless dialogs: the left button starts the drag and the
// press is marked ignored; the dialog's own handling follows as usual.
void drag_on_left_press(QWidget* window, QMouseEvent* press);
