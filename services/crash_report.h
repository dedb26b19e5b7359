#pragma once
// The application's crash reporter: the process's top-level crash filter from
// before the program entry runs (a static initializer installs it) to the end
// of static destruction. A crash writes a dump named
// "<yyyyMMddHHmmssSSS>_<executable name>.dmp" next to the executable, or into
// the per-user data folder when the executable's folder cannot be written.
#include "platform/crash/exception_record.h"

#include <cstdint>

// Run by the static initializer and destructor.
void crash_report_init();
void crash_report_shutdown();

// The filter: 0 (stand aside) under a debugger or for a breakpoint, else 1
// after writing the dump (the process then ends by its signal).
long crash_report_filter(platform::exception_info* info);

// Flags of the text report's sections (kept; this build writes no text report).
void crash_report_set_flags(uint32_t flags);
uint32_t crash_report_get_flags();
// The dump type, recorded in the dump.
void crash_report_set_dump_type(int type);
int crash_report_get_dump_type();
// The dump folder; one trailing '/' is dropped.
void crash_report_set_folder(const char* path);
const char* crash_report_get_folder();
// Where dumps go when the dump folder cannot be written.
const char* crash_report_get_fallback_folder();

// Later attempts to replace the top-level filter change nothing.
void crash_report_lock_filter();
