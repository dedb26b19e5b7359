/*
 * Crashes real child processes and checks from the parent what the dispatcher's filter saw and
 * which signal ended the child. A child installs a filter, then crashes; the filter sends text
 * with velor_test::report, which the parent finds in result.report. The filter's return value then
 * steers the dispatcher: end the process, fall back to the default action, or resume the faulting
 * code. Other tests cover two threads crashing together, replacing and locking the filter, and
 * running under a tracer.
 */
#include "platform/crash/crash_dispatcher.h"
#include "platform/crash/safe_text.h"
#include "platform/crash/stack_walk.h"
#include "tests/platform/support/child_process.h"
#include "tests/platform/support/crash_makers.h"

#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <thread>

namespace {

using velor_test::child_result;
using velor_test::run_in_child;

// The value reporting_filter returns. A test that wants another verdict stores it before the
// crash.
std::atomic<long> verdict_to_return{platform::filter_execute_handler};

// Reports the record and the walked stack's names: "code=... params=..." then
// one demangled frame name per line.
long reporting_filter(platform::exception_info* info) {
  // A fixed buffer on the stack: the crash may have stopped a thread inside the allocator, so the
  // filter builds its text without the heap.
  platform::safe_text_buffer<8192> text;
  text.add("code=").add_hex(info->record->code, 8).add(" params=").add_dec(info->record->param_count);
  for (int i = 0; i < info->record->param_count; ++i) text.add(" ").add_hex(info->record->params[i]);
  text.add("\n");
  platform::stack_frame frames[64];
  size_t count = platform::walk_stack(info->context, frames, 64);
  // Static, so it takes no room on the stack the filter runs on; this also means that two calls
  // must not overlap.
  static platform::address_name name;
  // Frames that resolve to no symbol are left out, so the report holds only named functions.
  for (size_t i = 0; i < count; ++i) {
    if (platform::resolve_address(frames[i].lookup, name) && name.has_symbol)
      text.add(name.symbol).add("\n");
  }
  velor_test::report(text.c_str());
  return verdict_to_return.load();
}

// One kind of crash and what it must leave behind. code is matched as the text right after
// "code=", so it may go on into the parameters: "c0000005 params=2 1 0" also demands two
// parameters with the values 1 and 0. function has to appear among the reported frame names.
struct crash_case {
  const char* name;
  void (*crash)();
  int signal;
  const char* code;
  const char* function;
};

class CrashDispatcher : public ::testing::TestWithParam<crash_case> {};

TEST_P(CrashDispatcher, RealCrashReachesTheFilterAndEndsByItsSignal) {
  const crash_case& c = GetParam();
  // The checks run in the parent after the child has died, since nothing after the crash is
  // reached in the child.
  child_result result = run_in_child([&] {
    platform::set_top_level_filter(reporting_filter);
    velor_test::crash_on_thread(c.crash);
  });
  EXPECT_TRUE(result.died_by(c.signal)) << result.describe() << "\n" << result.report;
  EXPECT_NE(result.report.find(std::string("code=") + c.code), std::string::npos) << result.report;
  EXPECT_NE(result.report.find(c.function), std::string::npos) << result.report;
}

// The name of each case becomes the end of its test name, so names must be unique and free of
// blanks and punctuation. NullDereference and StackOverflow both end by SIGSEGV and are told apart
// by their codes.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CrashDispatcher,
    ::testing::Values(
        crash_case{"NullDereference", velor_test::crash_null_dereference, SIGSEGV, "c0000005 params=2 1 0",
                   "velor_test::crash_null_dereference()"},
        crash_case{"IntegerDivision", velor_test::crash_integer_division, SIGFPE, "c0000094",
                   "velor_test::crash_integer_division()"},
        crash_case{"Abort", velor_test::crash_abort, SIGABRT, "40000015", "velor_test::crash_abort()"},
        crash_case{"UncaughtException", velor_test::crash_uncaught_exception, SIGABRT,
                   "e06d7363 params=3 19930520", "velor_test::crash_uncaught_exception()"},
        crash_case{"StackOverflow", velor_test::crash_stack_overflow, SIGSEGV, "c00000fd",
                   "velor_test::recurse_forever(int)"}),
    [](const ::testing::TestParamInfo<crash_case>& info) { return info.param.name; });

TEST(CrashDispatcherVerdicts, ContinueSearchFallsBackToTheDefaultAction) {
  child_result result = run_in_child([] {
    // The filter still runs and reports; its verdict then leaves the signal to the default action,
    // which ends the process by SIGSEGV.
    verdict_to_return = platform::filter_continue_search;
    platform::set_top_level_filter(reporting_filter);
    velor_test::crash_null_dereference();
  });
  EXPECT_TRUE(result.died_by(SIGSEGV)) << result.describe();
  EXPECT_NE(result.report.find("code=c0000005"), std::string::npos);
}

TEST(CrashDispatcherVerdicts, WithoutFilterTheProcessDiesAsUsual) {
  child_result result = run_in_child([] {
    platform::set_top_level_filter(reporting_filter);
    // Passing null removes the filter just installed; the empty report proves that it was not
    // called.
    platform::set_top_level_filter(nullptr);
    velor_test::crash_integer_division();
  });
  EXPECT_TRUE(result.died_by(SIGFPE)) << result.describe();
  EXPECT_EQ(result.report, "");
}

TEST(CrashDispatcherVerdicts, ResumingAFaultThatRecursEndsAfterAFewRounds) {
  child_result result = run_in_child([] {
    // Resuming runs the same faulting instruction again, which faults again and calls the filter
    // again. Without a limit in the dispatcher this child would loop forever.
    platform::set_top_level_filter([](platform::exception_info*) -> long {
      velor_test::report("round\n");
      return platform::filter_continue_execution;
    });
    velor_test::crash_null_dereference();
  });
  EXPECT_TRUE(result.died_by(SIGSEGV)) << result.describe();
  // Seventeen calls in total, counted by length: 17 * 6 = 102 bytes.
  EXPECT_EQ(result.report.size(), std::string("round\n").size() * 17) << result.report;
}

// Crashes while a crash is being handled, so the return is not reached.
long faulting_filter(platform::exception_info*) {
  velor_test::report("in filter\n");
  velor_test::crash_null_dereference();
  return platform::filter_execute_handler;
}

TEST(CrashDispatcherVerdicts, FaultInsideTheFilterEndsByTheOriginalSignal) {
  child_result result = run_in_child([] {
    platform::set_top_level_filter(faulting_filter);
    velor_test::crash_integer_division();
  });
  // The outer crash is SIGFPE and the one inside the filter is SIGSEGV; the process must end by
  // the outer one. The single report line shows that the filter was not entered a second time.
  EXPECT_TRUE(result.died_by(SIGFPE)) << result.describe();
  EXPECT_EQ(result.report, "in filter\n");
}

// Numbers the calls of slow_filter. Atomic, because two crashing threads could enter the filter
// together if the dispatcher let them.
std::atomic<int> filter_calls{0};

long slow_filter(platform::exception_info* info) {
  int call = ++filter_calls;
  platform::safe_text_buffer<64> text;
  text.add("call ").add_dec(call).add(" ").add_hex(info->record->code, 8).add("\n");
  velor_test::report(text.c_str());
  // Long enough for the second thread to crash while this one handles.
  struct timespec pause {0, 300000000};
  nanosleep(&pause, nullptr);
  return platform::filter_execute_handler;
}

TEST(CrashDispatcherConcurrency, SecondCrashingThreadWaitsForTheFirst) {
  child_result result = run_in_child([] {
    platform::set_top_level_filter(slow_filter);
    std::atomic<int> ready{0};
    auto crasher = [&ready](void (*crash)()) {
      // An alternate signal stack belongs to one thread, so each thread sets up its own before it
      // crashes.
      platform::install_thread_alt_stack();
      ++ready;
      // Both threads spin until the other has arrived, so the two crashes come close together and
      // the second falls into the pause of slow_filter.
      while (ready.load() < 2) {
      }
      crash();
    };
    std::thread a(crasher, velor_test::crash_null_dereference);
    std::thread b(crasher, velor_test::crash_integer_division);
    // The joins keep the child's main thread waiting until the crash ends the whole process.
    a.join();
    b.join();
  });
  // One crash is handled; the process ends by that crash's signal.
  ASSERT_EQ(result.report.rfind("call 1 ", 0), 0u) << result.report;
  EXPECT_EQ(result.report.find("call 2"), std::string::npos) << result.report;
  // Either thread may come first, so the expected signal is taken from the code that was reported.
  bool segv = result.report.find("c0000005") != std::string::npos;
  EXPECT_TRUE(result.died_by(segv ? SIGSEGV : SIGFPE)) << result.describe();
}

// The two bodies differ, so a linker that merges identical functions cannot give both the same
// address; the next test compares these addresses.
long null_filter_a(platform::exception_info*) { return platform::filter_execute_handler; }
long null_filter_b(platform::exception_info*) { return platform::filter_continue_search; }

TEST(CrashDispatcherFilters, InstallReturnsThePreviousFilterAndLockFreezesIt) {
  child_result result = run_in_child([] {
    // Each install returns the filter before it, starting with null in a child that has set none.
    // The order of the operands matters, as every step relies on the one before.
    bool ok = platform::set_top_level_filter(null_filter_a) == nullptr &&
              platform::set_top_level_filter(null_filter_b) == null_filter_a &&
              platform::set_top_level_filter(null_filter_a) == null_filter_b;
    platform::lock_top_level_filter();
    // After the lock an install returns null and changes nothing, so the last filter set before it
    // is still current.
    ok = ok && platform::set_top_level_filter(null_filter_b) == nullptr &&
         platform::current_top_level_filter() == null_filter_a;
    velor_test::report(ok ? "ok" : "wrong");
  });
  EXPECT_EQ(result.report, "ok");
}

TEST(CrashDispatcherDebugger, TracerIsSeenAndTheCrashStillEnds) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Forked by hand, because the parent has to act as the tracer and answer each stop of the child
  // itself.
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
      // Exit code 77 tells the parent that tracing was refused, which skips the test. _exit leaves
      // without running the exit handlers copied from the parent.
      _exit(77);
    }
    velor_test::report_fd() = fds[1];
    velor_test::report(platform::debugger_present() ? "traced\n" : "untraced\n");
    platform::set_top_level_filter(reporting_filter);
    velor_test::crash_null_dereference();
    // Reached only if the crash did not end the child; the normal exit then fails the signal check
    // below.
    _exit(0);
  }
  // The parent's copy of the write end must go, or the read loop below would wait forever for the
  // end of the pipe.
  close(fds[1]);
  int status = 0;
  // Act as the debugger: pass every signal on to the child.
  while (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status))
    ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(WSTOPSIG(status))));
  // Read after the child is gone; until then the pipe holds the text, which is at most a little
  // over 8 KB.
  std::string report;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) report.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "ptrace not permitted here";
  EXPECT_EQ(report.rfind("traced\n", 0), 0u) << report;
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
}

// Holds as long as the test program itself is not started under a debugger.
TEST(CrashDispatcherDebugger, NoTracerInAPlainProcess) { EXPECT_FALSE(platform::debugger_present()); }

}  // namespace
