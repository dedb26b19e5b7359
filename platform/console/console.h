#pragma once
// The terminal as the engine's console (stands for AllocConsole, FreeConsole,
// SetConsoleTitle and SetConsoleCtrlHandler).
#include <string>

namespace platform {

// Reopens standard input, output and error on the controlling terminal.
// False, with the streams untouched, when the process has none.
bool alloc_console();
// Nothing to release: the terminal stays with the process.
bool free_console();
// Sets the terminal's title when standard output is a terminal.
bool set_console_title(const std::string& title);

// SIGINT, SIGQUIT, SIGHUP and SIGTERM signal the process-wide console-control
// event, then take their default action (the handler does not handle them).
bool install_console_handler();
// The event: whether one of those signals arrived, and a wait for it.
bool console_control_signalled();
bool wait_console_control(int timeout_ms);

}  // namespace platform
