/*
 * Translates a POSIX signal, its siginfo and the machine context into the exception_record that
 * the crash filter receives. The signal selects the code, si_code refines it, and memory faults
 * add a write flag and the fault address. The register readers hide the CPU differences and give 0
 * for a null context or an architecture without a branch of its own. The functions work on their
 * arguments alone and keep no state.
 */
#include "platform/crash/exception_record.h"

namespace platform {
namespace {

// A fault this close below the stack pointer is taken as running off the stack.
constexpr uintptr_t stack_guard_reach = 64 * 1024;

// An si_code without a case of its own, as in a SIGFPE sent by a process, counts as an invalid
// operation.
uint32_t fpe_code(int si_code) {
  switch (si_code) {
    case FPE_INTDIV: return exception_int_divide_by_zero;
    case FPE_INTOVF: return exception_int_overflow;
    case FPE_FLTDIV: return exception_flt_divide_by_zero;
    case FPE_FLTOVF: return exception_flt_overflow;
    case FPE_FLTUND: return exception_flt_underflow;
    case FPE_FLTRES: return exception_flt_inexact_result;
    case FPE_FLTSUB: return exception_array_bounds_exceeded;
    default: return exception_flt_invalid_operation;
  }
}

bool is_write_fault(const ucontext_t* context) {
#if defined(__x86_64__)
  // Bit 1 of the page-fault error code: the access was a write.
  return context && (context->uc_mcontext.gregs[REG_ERR] & 2) != 0;
#else
  (void)context;
  return false;
#endif
}

}  // namespace

uintptr_t context_stack_pointer(const ucontext_t* context) {
  if (!context) return 0;
#if defined(__x86_64__)
  return static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(context->uc_mcontext.sp);
#else
  return 0;
#endif
}

uintptr_t context_instruction_pointer(const ucontext_t* context) {
  if (!context) return 0;
#if defined(__x86_64__)
  return static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(context->uc_mcontext.pc);
#else
  return 0;
#endif
}

exception_record exception_record_from_signal(int signal, const siginfo_t& info,
                                              const ucontext_t* context) {
  exception_record r;
  r.signal = signal;
  r.si_code = info.si_code;
  r.address = context_instruction_pointer(context);
  uintptr_t fault = reinterpret_cast<uintptr_t>(info.si_addr);
  switch (signal) {
    case SIGSEGV: {
      uintptr_t sp = context_stack_pointer(context);
      // The window runs from 64 KiB below the stack pointer to 4095 bytes above it: with sp
      // 0x100000, faults from 0xF0000 to 0x100FFF count. An sp of 0 means it is unknown. A
      // positive si_code means the kernel raised the signal; for a sent one si_addr is no fault
      // address.
      bool at_stack_guard = sp != 0 && fault < sp + 4096 && fault + stack_guard_reach >= sp &&
                            info.si_code > 0;
      r.code = at_stack_guard ? exception_stack_overflow : exception_access_violation;
      r.param_count = 2;
      r.params[0] = is_write_fault(context) ? 1 : 0;
      r.params[1] = fault;
      break;
    }
    case SIGBUS:
      // A misaligned access gets no parameters here; other bus errors, such as touching a mapped
      // page past the end of its file, carry the same pair as an access violation.
      if (info.si_code == BUS_ADRALN) {
        r.code = exception_datatype_misalignment;
      } else {
        r.code = exception_in_page_error;
        r.param_count = 2;
        r.params[0] = is_write_fault(context) ? 1 : 0;
        r.params[1] = fault;
      }
      break;
    case SIGFPE:
      r.code = fpe_code(info.si_code);
      break;
    case SIGILL:
      r.code = (info.si_code == ILL_PRVOPC || info.si_code == ILL_PRVREG)
                   ? exception_priv_instruction
                   : exception_illegal_instruction;
      break;
    case SIGTRAP:
      r.code = exception_breakpoint;
      break;
    case SIGABRT:
    default:
      // Also the fallback for a signal without a case above; the flag marks the crash as one that
      // cannot be resumed.
      r.code = exception_fatal_app_exit;
      r.flags = exception_noncontinuable;
      break;
  }
  return r;
}

}  // namespace platform
