/*
 * These tests cover the application's crash filter: its settings, the dump it writes, and the
 * cases in which it stands aside. Tests that change settings or crash do so in a child process, so
 * the test process keeps the state it had at start. The parent then judges the child by its
 * signal, its report and the files in a temporary folder.
 */
#include "services/catch_exception.h"
#include "services/crash_report.h"
#include "tests/platform/support/child_process.h"
#include "tests/platform/support/crash_makers.h"
#include "tests/services/support/crash_files.h"
#include "tests/support/temp_folder.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <regex>
#include <sys/ptrace.h>
#include <unistd.h>

namespace {

using velor_test::child_result;
using velor_test::run_in_child;

// readlink adds no terminator, so one place in the buffer is kept for it. A failed call leaves an
// empty path, and the result is then empty too.
std::string executable_folder() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  path[n > 0 ? n : 0] = '\0';
  std::string exe = path;
  return exe.substr(0, exe.rfind('/'));
}

// Nothing is set up here: the values must already be there when the test starts. It passes in any
// test order because the other tests alter settings only in children.
TEST(CrashReport, InstalledBeforeMainWithTheExecutablesFolder) {
  EXPECT_EQ(platform::current_top_level_filter(), crash_report_filter);
  EXPECT_EQ(std::string(crash_report_get_folder()), executable_folder());
  EXPECT_EQ(crash_report_get_flags(), 0x1FF7Bu);
  EXPECT_EQ(crash_report_get_dump_type(), 0);
}

// A trailing slash is dropped, so "/tmp/some/folder/" reads back without it, but the root folder
// keeps its only character.
TEST(CrashReport, SettingsAreKept) {
  child_result result = run_in_child([] {
    crash_report_set_flags(0x17810);
    crash_report_set_dump_type(0);
    crash_report_set_folder("/tmp/some/folder/");
    bool ok = crash_report_get_flags() == 0x17810 && std::strcmp(crash_report_get_folder(), "/tmp/some/folder") == 0;
    crash_report_set_folder("/");
    ok = ok && std::strcmp(crash_report_get_folder(), "/") == 0;
    velor_test::report(ok ? "ok" : "wrong");
  });
  EXPECT_EQ(result.report, "ok");
}

// The dump's process stream: {u32 dump type, ...} right after the magic.
uint32_t dump_type_of(const std::string& dump) {
  uint32_t type = 0;
  // The field covers bytes 24 to 27, so at least 28 bytes are needed. A shorter dump gives 0,
  // which the caller's expected 2 exposes.
  if (dump.size() >= 28) std::memcpy(&type, dump.data() + 24, 4);
  return type;
}

TEST(CrashReport, CrashWritesATimeStampedDumpIntoTheDumpFolder) {
  const velor_test::Temp_Folder folder_folder;
  const std::string folder = folder_folder.path();
  child_result result = run_in_child([&] {
    crash_report_set_folder(folder.c_str());
    // Differs from the starting value 0, so a dump that ignored the setting would be noticed.
    crash_report_set_dump_type(2);
    velor_test::crash_on_thread(velor_test::crash_null_dereference);
  });
  EXPECT_TRUE(result.died_by(SIGSEGV)) << result.describe();
  std::vector<std::string> names = velor_test::folder_names(folder);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(20\d{15}_services_tests\.dmp)"))) << names[0];
  std::string dump = velor_test::read_file(folder + "/" + names[0]);
  EXPECT_EQ(dump.substr(0, 8), "VLRDUMP1");
  EXPECT_EQ(dump_type_of(dump), 2u);
}

// Not even root can create a folder at that place in /proc, so the dump has to go to the data
// folder instead.
TEST(CrashReport, UnwritableFolderFallsBackToThePerUserDataFolder) {
  const velor_test::Temp_Folder home_folder;
  const std::string home = home_folder.path();
  child_result result = run_in_child([&] {
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    crash_report_init();
    crash_report_set_folder("/proc/velor-cannot-be-written");
    velor_test::crash_integer_division();
  });
  EXPECT_TRUE(result.died_by(SIGFPE)) << result.describe();
  std::vector<std::string> names = velor_test::folder_names(home + "/velor");
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(\d{17}_services_tests\.dmp)"))) << names[0];
}

// Calls the filter directly with a made-up record, so no real trap is needed to see its answer.
TEST(CrashReport, BreakpointIsPassedOnWithoutADump) {
  const velor_test::Temp_Folder folder_folder;
  const std::string folder = folder_folder.path();
  child_result result = run_in_child([&] {
    crash_report_set_folder(folder.c_str());
    platform::exception_record record;
    record.code = platform::exception_breakpoint;
    platform::exception_info info{&record, nullptr};
    velor_test::report(crash_report_filter(&info) == platform::filter_continue_search ? "passed on" : "handled");
  });
  EXPECT_EQ(result.report, "passed on");
  EXPECT_TRUE(velor_test::folder_names(folder).empty());
}

// Forks by hand because the parent has to act as the debugger and see each stop.
TEST(CrashReport, UnderADebuggerNothingIsWrittenAndTheCrashReachesIt) {
  const velor_test::Temp_Folder folder_folder;
  const std::string folder = folder_folder.path();
  pid_t pid = fork();
  if (pid == 0) {
    // Exit code 77 tells the parent that tracing is forbidden here, which skips the test and does
    // not fail it.
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(77);
    crash_report_set_folder(folder.c_str());
    velor_test::crash_null_dereference();
    _exit(0);
  }
  int status = 0;
  int stops = 0;
  while (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
    if (WSTOPSIG(status) == SIGSEGV) ++stops;
    // Hands the signal back to the child. Continuing with 0 would swallow it, and the child's
    // handler would never run.
    ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(WSTOPSIG(status))));
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "ptrace not permitted here";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
  EXPECT_GE(stops, 2);  // the fault, then the fault again after standing aside
  EXPECT_TRUE(velor_test::folder_names(folder).empty());
}

// Install is called as usual, yet the locked filter must still be the current one afterwards.
TEST(CrashReport, LockedFilterCannotBeReplaced) {
  child_result result = run_in_child([] {
    crash_report_lock_filter();
    zorvi::CCatchException::Instance()->Install(0, "zorvi", nullptr);
    velor_test::report(platform::current_top_level_filter() == crash_report_filter ? "kept" : "replaced");
  });
  EXPECT_NE(result.report.find("kept"), std::string::npos) << result.report;
}

}  // namespace
