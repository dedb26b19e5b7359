#pragma once
// Per-thread message queues (stand for GetMessageW, PostThreadMessageW,
// PostQuitMessage and SetTimer). A thread gets its queue on its first call of
// any of these functions, of create_window or of a cross-thread send; the
// queue closes when the thread ends: later posts fail and pending sends are
// answered at once.
#include "platform/window/message.h"

#include <thread>

namespace platform {

// Makes sure the calling thread has its queue (a thread that others will post
// to calls it first). Returns the id to post to.
std::thread::id ensure_message_queue();

// Waits for the next message of the calling thread. Sent messages are run
// inline first; then posted messages in order; then a quit requested by
// post_quit_message; then due timers. Returns 1 for a message, 0 for the quit
// message (its code in wparam) and -1 when the display connection that
// served the thread's windows broke (they are gone; reported once).
int get_message(message& out);

// Runs the window procedure of out.window; a message without a window or for
// a window that is gone or owned by another thread is not run (result 0).
intptr_t dispatch_message(const message& m);

// Queues a message with no window for a thread; false when the thread has no
// open queue. A posted wm::quit ends get_message like post_quit_message.
bool post_thread_message(std::thread::id thread, uint32_t id, uintptr_t wparam, intptr_t lparam);

// Asks the calling thread's get_message to return the quit message once the
// posted messages before it are taken.
void post_quit_message(int exit_code);

// Timers: every interval a wm::timer message with wparam = timer_id comes out
// of get_message when nothing else is waiting. The window must be one of the
// calling thread's own windows, or 0 for a timer of the thread itself. Setting
// an existing timer again restarts it. Timers end with their window.
bool set_timer(window_id window, uintptr_t timer_id, unsigned interval_ms);
bool kill_timer(window_id window, uintptr_t timer_id);

}  // namespace platform
