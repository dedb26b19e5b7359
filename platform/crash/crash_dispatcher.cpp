#include "platform/crash/crash_dispatcher.h"

#include "platform/crash/crash_clock.h"
#include "platform/crash/safe_text.h"
#include "platform/crash/stack_walk.h"

#include <atomic>
#include <cxxabi.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <typeinfo>
#include <unistd.h>

namespace platform {
namespace {

constexpr int handled_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t alt_stack_size = 256 * 1024;

std::atomic<top_level_filter> active_filter{nullptr};
std::atomic<bool> filter_locked{false};
std::atomic<bool> installed{false};
std::mutex install_mutex;
struct sigaction previous_actions[sizeof handled_signals / sizeof handled_signals[0]];
std::terminate_handler previous_terminate = nullptr;

// Thread id of the crash being handled, 0 when none.
std::atomic<pid_t> crash_owner{0};
// The signal the owner is dying of, for a fault inside its own handler.
std::atomic<int> crash_signal{0};
// How long a second crashing thread waits for the first before it ends the
// process itself (the first one's handler must have hung).
constexpr int wait_limit_ms = 60000;
// Faults resumed in a row at one instruction (continue_execution).
constexpr int max_resumed_rounds = 16;
std::atomic<uintptr_t> resumed_address{0};
int resumed_rounds = 0;  // touched only by the crash owner

pid_t current_tid() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

int signal_index(int sig) {
  for (size_t i = 0; i < sizeof handled_signals / sizeof handled_signals[0]; ++i)
    if (handled_signals[i] == sig) return static_cast<int>(i);
  return -1;
}

void unblock(int sig) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// Ends the process by `sig` with its default action.
[[noreturn]] void die_by(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  unblock(sig);
  ::syscall(SYS_tgkill, getpid(), current_tid(), sig);
  // A signal whose default is to continue cannot end us: leave plainly.
  _exit(128 + sig);
}

void sleep_ms(int ms) {
  struct timespec pause {0, static_cast<long>(ms) * 1000000L};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

enum class ownership { first, nested, released };

// First crash wins; a second thread waits until the first is done. A thread
// that faults inside its own handling is "nested".
ownership take_crash(pid_t tid) {
  int waited = 0;
  for (;;) {
    pid_t expected = 0;
    if (crash_owner.compare_exchange_strong(expected, tid)) return ownership::first;
    if (expected == tid) return ownership::nested;
    if (waited >= wait_limit_ms) return ownership::released;
    sleep_ms(10);
    waited += 10;
  }
}

long run_filter(exception_record& record, ucontext_t* context) {
  top_level_filter filter = active_filter.load();
  if (!filter) return filter_continue_search;
  exception_info info;
  info.record = &record;
  info.context = context;
  return filter(&info);
}

// Restores the disposition that was in place before ours.
void restore_previous(int sig) {
  int i = signal_index(sig);
  if (i >= 0) sigaction(sig, &previous_actions[i], nullptr);
}

void on_crash_signal(int sig, siginfo_t* info, void* raw_context) {
  int saved_errno = errno;
  pid_t tid = current_tid();
  switch (take_crash(tid)) {
    case ownership::nested: {
      write_stderr("crash handler faulted; ending the process\n");
      int original = crash_signal.load();
      die_by(original != 0 ? original : sig);
    }
    case ownership::released:
      die_by(sig);
    case ownership::first:
      break;
  }
  crash_signal.store(sig);
  auto* context = static_cast<ucontext_t*>(raw_context);
  exception_record record = exception_record_from_signal(sig, *info, context);
  long verdict = run_filter(record, context);

  bool sent = info->si_code <= 0 || sig == SIGABRT;
  if (verdict == filter_execute_handler) die_by(sig);
  if (verdict == filter_continue_search) {
    restore_previous(sig);
    crash_signal.store(0);
    crash_owner.store(0);
    // A fault repeats when we return; a sent signal must be sent again.
    if (sent) ::syscall(SYS_tgkill, getpid(), tid, sig);
    errno = saved_errno;
    return;
  }
  // Resuming at a fault that recurs at once would loop for ever: after a few
  // rounds at the same instruction the process ends by its signal.
  if (!sent) {
    uintptr_t at = record.address;
    int rounds = (at == resumed_address.exchange(at)) ? ++resumed_rounds : (resumed_rounds = 1);
    if (rounds > max_resumed_rounds) die_by(sig);
  }
  crash_signal.store(0);
  crash_owner.store(0);
  errno = saved_errno;
}

void on_terminate() {
  // Only an exception that nobody caught is a crash of its own; any other
  // terminate (a joinable thread destroyed, ...) ends in abort and SIGABRT.
  std::type_info* type = abi::__cxa_current_exception_type();
  if (!type) {
    if (previous_terminate) previous_terminate();
    abort();
  }
  pid_t tid = current_tid();
  if (take_crash(tid) != ownership::first) die_by(SIGABRT);
  crash_signal.store(SIGABRT);

  ucontext_t context;
  getcontext(&context);
  exception_record record;
  record.code = exception_cxx_thrown;
  record.flags = exception_noncontinuable;
  record.address = context_instruction_pointer(&context);
  record.param_count = 3;
  record.params[0] = exception_cxx_magic;
  record.params[1] = 0;
  record.params[2] = reinterpret_cast<uintptr_t>(type);
  record.signal = SIGABRT;
  long verdict = run_filter(record, &context);
  if (verdict == filter_continue_search && previous_terminate) {
    // The usual "terminate called after throwing" text, then abort; our
    // SIGABRT handler sees this thread already handled and lets it die.
    previous_terminate();
  }
  die_by(SIGABRT);
}

void install_handlers() {
  std::lock_guard<std::mutex> lock(install_mutex);
  if (installed.load()) return;
  prepare_crash_clock();
  install_thread_alt_stack();
  for (size_t i = 0; i < sizeof handled_signals / sizeof handled_signals[0]; ++i) {
    struct sigaction action {};
    action.sa_sigaction = on_crash_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(handled_signals[i], &action, &previous_actions[i]);
  }
  previous_terminate = std::set_terminate(on_terminate);
  installed.store(true);
}

struct alt_stack_holder {
  void* memory = nullptr;
  size_t size = 0;
  ~alt_stack_holder() {
    if (!memory) return;
    stack_t disable {};
    disable.ss_flags = SS_DISABLE;
    sigaltstack(&disable, nullptr);
    munmap(memory, size);
  }
};

thread_local alt_stack_holder thread_alt_stack;

// At load, while descriptors are free: every program that makes threads of
// ours holds this file, and every C++ exception unwinds through libunwind.
const bool stack_walks_prepared = (prepare_stack_walks(), true);

}  // namespace

top_level_filter set_top_level_filter(top_level_filter filter) {
  if (filter_locked.load()) return nullptr;
  install_handlers();
  return active_filter.exchange(filter);
}

top_level_filter current_top_level_filter() { return active_filter.load(); }

void lock_top_level_filter() { filter_locked.store(true); }

bool debugger_present() {
  int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[4096];
  size_t length = 0;
  for (;;) {
    ssize_t n = ::read(fd, text + length, sizeof text - 1 - length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    length += static_cast<size_t>(n);
    if (length == sizeof text - 1) break;
  }
  ::close(fd);
  text[length] = '\0';
  const char key[] = "TracerPid:";
  for (size_t i = 0; i + sizeof key - 1 <= length; ++i) {
    if (std::memcmp(text + i, key, sizeof key - 1) != 0) continue;
    const char* p = text + i + sizeof key - 1;
    while (*p == ' ' || *p == '\t') ++p;
    return *p >= '1' && *p <= '9';
  }
  return false;
}

bool install_thread_alt_stack() {
  stack_t current {};
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return true;
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  size_t total = alt_stack_size + page;
  void* memory = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return false;
  // The lowest page stays a guard, so an overflow of the handler itself faults.
  mprotect(memory, page, PROT_NONE);
  stack_t stack {};
  stack.ss_sp = static_cast<char*>(memory) + page;
  stack.ss_size = alt_stack_size;
  if (sigaltstack(&stack, nullptr) != 0) {
    munmap(memory, total);
    return false;
  }
  thread_alt_stack.memory = memory;
  thread_alt_stack.size = total;
  return true;
}

}  // namespace platform
