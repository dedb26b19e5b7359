#pragma once
// The process's one crash dispatcher (stands for SetUnhandledExceptionFilter).
// A sigaction for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT on an alternate
// signal stack, and a std::terminate hook for exceptions nobody caught, turn
// each crash into an exception_record and hand it to the top-level filter.
//
// Verdicts: execute_handler ends the process by the original signal (default
// action re-raised, so the exit status tells what happened); continue_search
// passes the crash to the disposition that was in place before (the system's
// default, normally); continue_execution resumes (useful only for a signal
// sent on purpose). One crash is handled at a time: a second thread that
// crashes meanwhile waits for the first.
#include "platform/crash/exception_record.h"

namespace platform {

enum filter_verdict : long {
  filter_continue_execution = -1,
  filter_continue_search = 0,
  filter_execute_handler = 1,
};

using top_level_filter = long (*)(exception_info* info);

// Installs `filter` (null = none) and returns the one it replaces. The first
// call also installs the signal handlers, the terminate hook and an alternate
// signal stack on the calling thread. After lock_top_level_filter the call
// changes nothing and returns null.
top_level_filter set_top_level_filter(top_level_filter filter);
top_level_filter current_top_level_filter();

// Later set_top_level_filter calls become no-ops (stands for patching the call).
void lock_top_level_filter();

// True when a tracer is attached (TracerPid of /proc/self/status); async-signal-safe.
bool debugger_present();

// Gives the calling thread an alternate signal stack, freed when the thread
// ends; a thread that has one keeps it. Every thread the project creates calls
// this first, so a stack overflow on it still reaches the crash handlers.
bool install_thread_alt_stack();

}  // namespace platform
