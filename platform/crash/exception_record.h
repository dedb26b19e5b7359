#pragma once
// The crash record handed to top-level filters (stands for EXCEPTION_RECORD
// and EXCEPTION_POINTERS): a signal, a terminate call or an abort expressed
// as the exception code the handlers know.
#include <csignal>
#include <cstdint>
#include <ucontext.h>

namespace platform {

// Exception codes (the values the crash texts print).
constexpr uint32_t exception_datatype_misalignment = 0x80000002;
constexpr uint32_t exception_breakpoint = 0x80000003;
constexpr uint32_t exception_access_violation = 0xC0000005;
constexpr uint32_t exception_in_page_error = 0xC0000006;
constexpr uint32_t exception_illegal_instruction = 0xC000001D;
constexpr uint32_t exception_array_bounds_exceeded = 0xC000008C;
constexpr uint32_t exception_flt_divide_by_zero = 0xC000008E;
constexpr uint32_t exception_flt_inexact_result = 0xC000008F;
constexpr uint32_t exception_flt_invalid_operation = 0xC0000090;
constexpr uint32_t exception_flt_overflow = 0xC0000091;
constexpr uint32_t exception_flt_underflow = 0xC0000093;
constexpr uint32_t exception_int_divide_by_zero = 0xC0000094;
constexpr uint32_t exception_int_overflow = 0xC0000095;
constexpr uint32_t exception_priv_instruction = 0xC0000096;
constexpr uint32_t exception_stack_overflow = 0xC00000FD;
// abort(): the runtime's "fatal application exit".
constexpr uint32_t exception_fatal_app_exit = 0x40000015;
// A C++ exception that reached the top of a thread (the compiler runtime's code).
constexpr uint32_t exception_cxx_thrown = 0xE06D7363;
// First parameter of a thrown-exception record.
constexpr uintptr_t exception_cxx_magic = 0x19930520;

// Exception flag: execution cannot resume after the record.
constexpr uint32_t exception_noncontinuable = 1;

constexpr int exception_max_params = 4;

struct exception_record {
  uint32_t code = 0;
  uint32_t flags = 0;
  uintptr_t address = 0;  // the faulting instruction
  int param_count = 0;
  uintptr_t params[exception_max_params] = {};
  int signal = 0;   // the signal behind the record (SIGABRT for terminate)
  int si_code = 0;  // its si_code, 0 when none
};

// What a filter receives.
struct exception_info {
  exception_record* record = nullptr;
  ucontext_t* context = nullptr;
};

// Builds the record of a crash signal; async-signal-safe. `context` may be null.
exception_record exception_record_from_signal(int signal, const siginfo_t& info,
                                              const ucontext_t* context);

// Stack pointer and instruction pointer of a context (0 without one).
uintptr_t context_stack_pointer(const ucontext_t* context);
uintptr_t context_instruction_pointer(const ucontext_t* context);

}  // namespace platform
