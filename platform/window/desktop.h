#pragma once
// The desktop around the program's windows: the pointer and the window under
// it (stand for GetCursorPos and WindowFromPoint), and the window manager. Windows are compared at the top level: the child of the
// root window that holds them, which is a window manager's frame when one
// runs, so a window of this program is told from another program's above it.
#include "platform/window/message.h"

namespace platform {

// The pointer's position on the screen; false without a display.
bool get_cursor_pos(int& x, int& y);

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

}  // namespace platform
