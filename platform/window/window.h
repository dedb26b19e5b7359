#pragma once
// Native windows of our own and messages to any window (stand for
// RegisterClassW, CreateWindowExW, DestroyWindow, DefWindowProcW, PostMessageW,
// SendMessage(Timeout)W, IsWindow, GetClientRect, MoveWindow, ShowWindow,
// EnableWindow, SetFocus, BringWindowToTop and the window's user data).
//
// Our windows are real X11 windows on the layer's own display connection.
// A window belongs to the thread that created it: its procedure runs only on
// that thread (sent messages, dispatch, creation and destruction). X events
// become messages posted to the owner: a size change wm::size, an exposure
// wm::paint, a key wm::key_down with the virtual-key code (windows that take
// input only), the window manager's close request wm::close, and a window
// destroyed from outside (its parent died) wm::destroy, run by get_message.
// Windows of the toolkit (Qt) are reached through message sinks
// (message_sink.h); messages never cross the process boundary.
#include "platform/window/message.h"

#include <string>

namespace platform {

// A class names a procedure for create_window. Registering a name twice fails;
// a class with live windows cannot be unregistered.
bool register_window_class(const std::string& name, window_procedure procedure);
bool unregister_window_class(const std::string& name);

struct window_options {
  std::string class_name;
  std::string title;
  window_id parent = 0;       // 0: a top-level window
  int x = 0, y = 0;
  int width = 0, height = 0;  // a top-level of size 0 gets the default 640 x 480
  bool visible = false;
  bool accepts_input = true;  // false: keys and clicks pass to the parent
  bool topmost = false;       // top-levels only
  void* create_param = nullptr;
};

// Creates the X window, then runs the procedure with wm::nc_create (lparam =
// create_param; a result of 0 refuses) and wm::create (-1 refuses). Returns
// the new id, or 0 when the class is unknown, there is no display, X refused
// the window or the procedure refused it.
window_id create_window(const window_options& options);

// Only the owner thread destroys a window: it is marked gone, its procedure
// gets wm::destroy, its timers end and the X window is destroyed. False for
// another thread's window and for an id that is not a live window of ours.
bool destroy_window(window_id window);

// The default answers: wm::close destroys the window, wm::nc_create gives 1,
// everything else 0. An id that is gone is accepted.
intptr_t default_window_proc(window_id window, uint32_t id, uintptr_t wparam, intptr_t lparam);

// Posts to a window of ours (its owner's queue) or to a registered sink.
// False for any other id: the caller keeps ownership of what lparam points to.
bool post_message(window_id window, uint32_t id, uintptr_t wparam, intptr_t lparam);

// Runs the message on the window's owner thread and waits for the result.
// The calling thread meanwhile runs messages sent to its own windows. Returns
// 0 at once for a window that is gone and when the owner thread has ended.
// Sinks take posts only: a send to one gives 0.
intptr_t send_message(window_id window, uint32_t id, uintptr_t wparam, intptr_t lparam);
// As send_message, with a time-out; true when the procedure ran.
bool send_message_timeout(window_id window, uint32_t id, uintptr_t wparam, intptr_t lparam,
                          unsigned timeout_ms, intptr_t* result);

// True for a live window of ours, a registered sink, and any other window the
// display knows.
bool is_window(window_id window);

struct window_rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};
// The client area of any X window: (0, 0, width, height). False when the
// display does not know the id.
bool get_client_rect(window_id window, window_rect& out);

// These act on any X window from any thread; false when X refused.
bool move_window(window_id window, int x, int y, int width, int height);
bool show_window(window_id window, bool show);
bool bring_window_to_top(window_id window);
bool set_focus(window_id window);

// Windows of ours only. A disabled window takes no keys or clicks; X passes
// them to its parent.
bool enable_window(window_id window, bool enable);
bool set_window_user_data(window_id window, intptr_t value);
intptr_t get_window_user_data(window_id window);  // 0 when the window is gone

}  // namespace platform
