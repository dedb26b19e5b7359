#pragma once
// The desktop around the program's windows: the pointer and the window under
// it (stand for GetCursorPos and WindowFromPoint), and the window manager. Windows are compared at the top level: the child of the
// root window that holds them, which is a window manager's frame when one
// runs, so a window of this program is told from another program's above it.
#include "platform/window/message.h"

namespace platform {

// The pointer's position on the screen; false without a display.
bool get_cursor_pos(int& x, int& y);

// The pointer's position relative to `window`, as the display has the window
// now (a toolkit's idea of where its window lies can lag behind a window
// manager's placement); false without a display or when the window is gone.
bool get_cursor_pos_in(window_id window, int& x, int& y);

// The top-left corner of `window` on the screen, as the display has it now;
// false without a display or when the window is gone.
bool get_window_origin(window_id window, int& x, int& y);

// The top-level window under the pointer, 0 over the bare root window or
// without a display.
window_id top_level_at_cursor();

// The top-level window that holds `window` (the window itself when it is
// top level); 0 when it is gone.
window_id top_level_of(window_id window);

}  // namespace platform

namespace platform {

// Whether a window manager runs on the display: it names itself through
// _NET_SUPPORTING_WM_CHECK on the root window. Without one nobody acts on
// full screen, stay on top or a window move requested of it. False without a
// display.
bool window_manager_running();

}  // namespace platform

namespace platform {

// A state in the _NET_WM_STATE list of a top-level window ("_NET_WM_STATE_FULLSCREEN",
// "_NET_WM_STATE_MAXIMIZED_VERT" ...), added or removed. A window manager
// keeps this list; without one a window that takes the screen itself records
// its state here, so that the toolkit reading the list back keeps it.
bool set_window_state_property(window_id window, const char* state, bool on);

// Keeps a top-level window above the others or lets it go back among them
// (stands for SetWindowPos with HWND_TOPMOST / HWND_NOTOPMOST). Only the
// stacking changes: the window stays the same X window. A window manager
// that manages the window is asked (_NET_WM_STATE_ABOVE); an unmanaged
// window carries the wish into its next map, and without a manager the
// window is raised itself.
bool set_window_topmost(window_id window, bool on);

}  // namespace platform

namespace platform {

// What a window manager's move or resize drags (the _NET_WM_MOVERESIZE directions).
enum class move_resize : uint32_t {
  size_top_left = 0,
  size_top = 1,
  size_top_right = 2,
  size_right = 3,
  size_bottom_right = 4,
  size_bottom = 5,
  size_bottom_left = 6,
  size_left = 7,
  move = 8,
};

// Hands a move or resize of a top-level window to the window manager, as a
// drag on its frame would (stands for SC_MOVE/SC_SIZE): the pointer is at
// (x, y) on the screen with `button` held, and the caller has let go of the
// pointer. False without a window manager that does it.
bool begin_move_resize(window_id window, int x, int y, move_resize what, int button);

}  // namespace platform
