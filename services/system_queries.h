#pragma once
// System queries of the application services: the executable's folder, the
// first network adapter's address, the system version, and ending processes
// by name.
#include <string>

// The running executable's path up to and including its last '/'.
std::wstring exe_folder();

// The first adapter's hardware address (the loopback interface is not an
// adapter) as twelve upper-case hexadecimal digits and a null into `out`,
// which holds at least 13 characters; false when there is none.
bool get_first_adapter_mac(wchar_t* out);

// The system's major version (here the kernel's) is above 5.
bool is_vista_or_later();

// Major version 6 or more and the local machine's
// "SOFTWARE\Microsoft\Windows\CurrentVersion\Policies\System\" "EnableLUA"
// is 1; false on any failure.
bool is_uac_enabled();

// Ends every process whose executable name equals `name` without regard to
// ASCII case. A name without '.' gets ".exe", and so does a process name, so
// "player" and "player.exe" both find the program "player". Stops at the
// first process that cannot be ended. 0 for an empty name, else 1.
int kill_processes_by_name(const std::wstring& name);
