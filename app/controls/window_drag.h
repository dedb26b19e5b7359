#pragma once
// Dragging a frameless window by any point (stands for releasing the mouse
// capture and sending WM_SYSCOMMAND 0xF012). The window manager moves the
// window when it can; without one the window follows the mouse itself until
// the button is released.
class QMouseEvent;
class QWidget;

// Call from the window's mousePressEvent with the left button down.
void start_window_drag(QWidget* window, const QMouseEvent* press);
