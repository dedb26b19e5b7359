#pragma once
// Starting the player hidden when the user logs on: the current user's Run
// value named with the main window's title holds "\"<executable>\" -min",
// and the session's autostart entry follows it (platform/shell/autostart_sync.h).
#include <string>

// The Run value's name.
extern const wchar_t kAutostartValueName[];

// Writes (enable) or deletes (disable, a missing value is no error) the Run
// value. 0 on success, else the registry error of opening the Run key or the
// errno of the autostart folder that cannot be made.
long set_autostart(bool enable);

// The Run value's text; empty when autostart is off.
std::wstring autostart_command();
