/*
 * Each crash test starts a child process, lets it install a handler and crash, and then checks
 * from the parent how the child died, what it reported and which files it left. The child's
 * standard output and its report share one channel, so logger lines and test messages are searched
 * in the same text. Crash files land under a temporary data folder named through XDG_DATA_HOME.
 * The engine's handler sits above the application's crash filter, and the tests cover the install
 * chain, the file contents and crashes with the heap or the logger unusable.
 */
#include "commons/log_manager.h"
#include "services/catch_exception.h"
#include "services/crash_report.h"
#include "tests/platform/support/child_process.h"
#include "tests/platform/support/crash_makers.h"
#include "tests/services/support/crash_files.h"
#include "tests/support/temp_folder.h"
#include "tests/services/support/malloc_guard.h"

#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <sys/syscall.h>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <thread>

namespace {

using velor_test::child_result;
using velor_test::run_in_child;

// A code outside the table gives an empty string, not a null pointer, so callers can print the
// result as it is. 0x40000015 is the code an abort carries in the crash cases below.
TEST(CatchException, CodeNamesDropTheirPrefixAndUnknownCodesHaveNone) {
  EXPECT_STREQ(zorvi::exception_code_name(0xC0000005), "ACCESS_VIOLATION");
  EXPECT_STREQ(zorvi::exception_code_name(0xC0000094), "INT_DIVIDE_BY_ZERO");
  EXPECT_STREQ(zorvi::exception_code_name(0xC00000FD), "STACK_OVERFLOW");
  EXPECT_STREQ(zorvi::exception_code_name(0x80000001), "GUARD_PAGE");
  EXPECT_STREQ(zorvi::exception_code_name(0x40000015), "");
  EXPECT_STREQ(zorvi::exception_code_name(0), "");
}

// The first row meets all three conditions and each later row breaks exactly one: the count, the
// magic, then the code. A check that dropped one condition would fail on the row made for it.
TEST(CatchException, ThrownExceptionNeedsCodeThreeParametersAndMagic) {
  struct row {
    uint32_t code;
    int count;
    uintptr_t magic;
    bool thrown;
  } rows[] = {
      {0xE06D7363, 3, 0x19930520, true},
      {0xE06D7363, 2, 0x19930520, false},
      {0xE06D7363, 3, 0x19930521, false},
      {0xC0000005, 3, 0x19930520, false},
  };
  for (const row& r : rows) {
    platform::exception_record record;
    record.code = r.code;
    record.param_count = r.count;
    record.params[0] = r.magic;
    platform::exception_info info{&record, nullptr};
    EXPECT_EQ(zorvi::is_thrown_exception(&info), r.thrown) << std::hex << r.code << " " << r.count;
  }
  // A null info and one left at its defaults must both answer false, since the check has to cope
  // with a missing record.
  EXPECT_FALSE(zorvi::is_thrown_exception(nullptr));
  platform::exception_info empty;
  EXPECT_FALSE(zorvi::is_thrown_exception(&empty));
}

// The address of a function linked into this test resolves to the test executable itself. Address
// 8 belongs to no module, and as the buffer still holds the earlier path, the empty string at the
// end shows that a failed lookup clears it.
TEST(CatchException, ModuleNameForAddress) {
  char path[1024];
  EXPECT_TRUE(zorvi::module_name_for_address(reinterpret_cast<uintptr_t>(&zorvi::exception_code_name), path,
                                             sizeof path));
  EXPECT_NE(std::string(path).find("services_tests"), std::string::npos);
  EXPECT_FALSE(zorvi::module_name_for_address(8, path, sizeof path));
  EXPECT_STREQ(path, "");
}

// Sets the logger up as the engine's log module does: everything but debug,
// to standard output (the child's report) and, given a file, to that file.
void configure_logger(const std::string& file = "") {
  // This replaces the standard output of the whole process, so it must run only in a child.
  dup2(velor_test::report_fd(), 1);
  auto* logger = qel::common::Singleton<qel::common::Log_Manager>::instance();
  logger->level_mask = 0xEE;
  logger->prefix_flags = 0xB;
  logger->targets = file.empty() ? 1 : 1 | 4;
  logger->path = file;
  logger->init(0, nullptr);
}

// Crash files only (the engine's log file shares the folder).
std::vector<std::string> crash_files(const std::string& folder) {
  std::vector<std::string> names;
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  for (const std::string& name : velor_test::folder_names(folder))
    if (name.rfind("crash_", 0) == 0) names.push_back(name);
  return names;
}

// Runs two full Install and Uninstall rounds, because the second shows that Uninstall leaves a
// state from which Install works again. A child is used because the top-level filter belongs to
// the whole process.
TEST(CatchException, InstallChainsOverTheApplicationFilterAndUninstallRestoresIt) {
  child_result result = run_in_child([] {
    configure_logger();
    auto* handler = zorvi::CCatchException::Instance();
    // The application's filter is already in place before the engine installs anything, and this
    // is the one Uninstall must put back.
    bool ok = platform::current_top_level_filter() == crash_report_filter;
    handler->Install(0, "zorvi", nullptr);
    ok = ok && platform::current_top_level_filter() == zorvi::unhandled_exception_filter;
    handler->Uninstall();
    ok = ok && platform::current_top_level_filter() == crash_report_filter;
    handler->Install(0, "zorvi", nullptr);
    ok = ok && platform::current_top_level_filter() == zorvi::unhandled_exception_filter;
    handler->Uninstall();
    ok = ok && platform::current_top_level_filter() == crash_report_filter;
    velor_test::report(ok ? "chain ok\n" : "chain wrong\n");
    // Over no filter: Uninstall leaves the engine's in place and logs nothing.
    platform::set_top_level_filter(nullptr);
    handler->Install(0, nullptr, nullptr);
    handler->Uninstall();
    velor_test::report(platform::current_top_level_filter() == zorvi::unhandled_exception_filter ? "kept\n"
                                                                                                 : "gone\n");
  });
  EXPECT_NE(result.report.find("chain ok\n"), std::string::npos) << result.report;
  EXPECT_NE(result.report.find("kept\n"), std::string::npos) << result.report;
  std::regex uninstall_line(R"(\[erro \d{4}-\d\d-\d\d \d\d:\d\d:\d\d \d+\] uninstall crash filter\n)");
  std::sregex_iterator it(result.report.begin(), result.report.end(), uninstall_line), end;
  // Uninstall runs three times but logs twice: the third call had no earlier filter to restore.
  EXPECT_EQ(std::distance(it, end), 2) << result.report;
}

// The limit is inclusive: 1000000 is accepted with 0 and 1000001 is turned down with -1 and a log
// line of its own.
TEST(CatchException, TraceTakesUpToAMillionBytes) {
  child_result result = run_in_child([] {
    configure_logger();
    auto* handler = zorvi::CCatchException::Instance();
    velor_test::report(handler->Trace("line", 1000000) == 0 ? "taken\n" : "refused\n");
    velor_test::report(handler->Trace("line", 1000001) == -1 ? "refused\n" : "taken\n");
  });
  const std::string& log = result.report;
  EXPECT_NE(log.find("taken\n"), std::string::npos) << log;
  EXPECT_NE(log.find("refused\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\xBD\xF8\xC8\xEBTRACE,\xCF\xDF\xB3\xCCID: "), std::string::npos);
  EXPECT_NE(log.find("\xBD\xF8\xC8\xEBTRACE,too long size,discard it\r\n"), std::string::npos);
}

// One crash case: the function that crashes, the signal that must end the child, and two texts the
// crash log must hold. The name becomes part of the test's name, so it may hold only letters and
// digits.
struct engine_crash {
  const char* name;
  void (*crash)();
  int signal;
  const char* code_field;
  const char* function;
};

// Installs the engine handler as the engine does, with the data folder in
// `home` and the engine log file in the crash folder.
void install_engine_handler(const std::string& home) {
  // Comes first so that the handler is installed with the temporary folder already in the
  // environment, and the crash files stay out of the user's own data.
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  std::string folder = home + "/velor/zorvi";
  // The log file lies inside this folder, so the folder has to exist before the logger is
  // configured.
  platform::make_directories(folder.c_str());
  configure_logger(folder + "/zorvi_runtime_info.log");
  zorvi::CCatchException::Instance()->Install(0, "zorvi", nullptr);
  // 14 is the length of the text without its terminator. The crash log is later searched for this
  // line.
  zorvi::CCatchException::Instance()->Trace("trace line one", 14);
}

class EngineCrash : public ::testing::TestWithParam<engine_crash> {};

// The child dies with the files written, and the parent then opens both archives. Dying by the
// original signal matters as much as the files, since whoever started the program must still see a
// crash and not a normal exit.
TEST_P(EngineCrash, WritesBothZipFilesWithTheCrashTextAndEndsByTheSignal) {
  const engine_crash& c = GetParam();
  const velor_test::Temp_Folder home_folder;
  const std::string home = home_folder.path();
  child_result result = run_in_child([&] {
    install_engine_handler(home);
    velor_test::crash_on_thread(c.crash);
  });
  ASSERT_TRUE(result.died_by(c.signal)) << result.describe() << "\n" << result.report;

  std::string folder = home + "/velor/zorvi";
  std::vector<std::string> names = crash_files(folder);
  // Stops the test here if the count is off, since the next lines index both names.
  ASSERT_EQ(names.size(), 2u) << result.report;
  std::smatch match;
  // Relies on the names arriving sorted: "crash_log-" comes before "crash_minidump-" because l
  // precedes m.
  std::string log_name = names[0], dump_name = names[1];
  ASSERT_TRUE(std::regex_match(log_name, match, std::regex(R"(crash_log-(\d{8}T\d{6})\.zip)"))) << log_name;
  // The time stamp of the log's name must return in the dump's name and in the names inside both
  // archives. This ties the pair together and fails if the handler reads the clock anew for each
  // file.
  std::string stamp = match[1];
  EXPECT_EQ(dump_name, "crash_minidump-" + stamp + ".zip");

  auto log_zip = velor_test::read_zip(folder + "/" + log_name);
  ASSERT_EQ(log_zip.size(), 1u);
  const std::string& text = log_zip["crash_log-" + stamp + ".txt"];
  EXPECT_NE(text.find(c.function), std::string::npos) << text;
  EXPECT_NE(text.find("\r\n\r\ncrash report generating[V1.0]"), std::string::npos) << text;
  EXPECT_NE(text.find(" time\xA3\xBA"), std::string::npos);
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(memory \d+ MB - avaliable \d+ MB\r\n)"))) << text;
  EXPECT_NE(text.find("crash EXE: [0.0.0.0]/"), std::string::npos) << text;
  EXPECT_NE(text.find("services_tests\r\ncrash DLL: [0.0.0.0]"), std::string::npos) << text;
  // The asterisks are literal text, since this is a plain search and not a pattern.
  EXPECT_NE(text.find(std::string(70, '-') + "\r\n[Address*=*"), std::string::npos) << text;
  EXPECT_NE(text.find(c.code_field), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nUserName:"), std::string::npos);
  EXPECT_NE(text.find("\r\nOS-Version: "), std::string::npos);
  EXPECT_NE(text.find("trace line one\r\n"), std::string::npos);

  auto dump_zip = velor_test::read_zip(folder + "/" + dump_name);
  ASSERT_EQ(dump_zip.size(), 1u);
  EXPECT_EQ(dump_zip.begin()->first, "crash_minidump-" + stamp + ".dmp");
  // The dump opens with an eight-byte magic.
  EXPECT_EQ(dump_zip.begin()->second.substr(0, 8), "VLRDUMP1");

  EXPECT_TRUE(std::regex_search(result.report, std::regex(R"(\[info [^\]]+\] productid = zorvi processid = \d+ crashed!\r\n)")))
      << result.report;
  EXPECT_NE(result.report.find("callstack generated [size = "), std::string::npos);
  EXPECT_NE(result.report.find("generate crash file: LOG : " + folder + "/" + log_name), std::string::npos);
  EXPECT_NE(result.report.find("generate crash file: MINIDUMP : " + folder + "/" + dump_name),
            std::string::npos);
  // The same lines in the engine's log file, and the runtime-info line after them.
  std::string log_file = velor_test::read_file(folder + "/zorvi_runtime_info.log");
  // The leading bracket closes the logger's prefix, so this line must carry one. The next check
  // begins with a line break instead, which shows that the runtime-info line is written without a
  // prefix.
  EXPECT_NE(log_file.find("] callstack generated [size = "), std::string::npos) << log_file;
  EXPECT_NE(log_file.find("\ngenerate-feedback-info-for-crash\r\n"), std::string::npos) << log_file;
  EXPECT_NE(log_file.find("] generate crash file: MINIDUMP : "), std::string::npos) << log_file;
  // The engine's filter stood in for the application's: no application dump.
  EXPECT_TRUE(velor_test::folder_names(home + "/velor").size() == 1);
}

// Each signal is paired with the exception code the log must show, such as SIGFPE with c0000094.
// The function texts include the namespace and parentheses, so the call stack must hold readable
// names and not mangled ones.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EngineCrash,
    ::testing::Values(
        engine_crash{"NullDereference", velor_test::crash_null_dereference, SIGSEGV,
                     "] [code*=*c0000005,*ACCESS_VIOLATION]\r\n", "velor_test::crash_null_dereference()"},
        engine_crash{"IntegerDivision", velor_test::crash_integer_division, SIGFPE,
                     "] [code*=*c0000094,*INT_DIVIDE_BY_ZERO]\r\n", "velor_test::crash_integer_division()"},
        // A code outside the table: empty name, files all the same.
        engine_crash{"Abort", velor_test::crash_abort, SIGABRT, "] [code*=*40000015,*]\r\n",
                     "velor_test::crash_abort()"}),
    [](const ::testing::TestParamInfo<engine_crash>& info) { return info.param.name; });

// Ends by SIGABRT just as the abort case does, but is recognised as a thrown exception. That path
// logs two lines and skips both archives.
TEST(EngineCrashThrown, UncaughtExceptionLogsTwoLinesAndWritesNoFiles) {
  const velor_test::Temp_Folder home_folder;
  const std::string home = home_folder.path();
  child_result result = run_in_child([&] {
    install_engine_handler(home);
    velor_test::crash_on_thread(velor_test::crash_uncaught_exception);
  });
  EXPECT_TRUE(result.died_by(SIGABRT)) << result.describe();
  EXPECT_NE(result.report.find("] productid = zorvi processid = "), std::string::npos) << result.report;
  // The text is compared exactly as the handler spells it, so both must change together.
  EXPECT_NE(result.report.find("] C++ execetion cached\r\n"), std::string::npos) << result.report;
  EXPECT_TRUE(crash_files(home + "/velor/zorvi").empty());
}

// The heap may be damaged or locked when a crash strikes, so the handler must manage without it.
// The guard turns a single malloc or free into exit code 97, and dying by SIGSEGV instead proves
// that none took place.
TEST(EngineCrashSafety, CrashWithTheAllocatorUnusableStillWritesTheFiles) {
  if (!velor_test::allocation_guard_available()) GTEST_SKIP() << "sanitizer build";
  const velor_test::Temp_Folder home_folder;
  const std::string home = home_folder.path();
  child_result result = run_in_child([&] {
    install_engine_handler(home);
    std::thread worker([] {
      // Done before the guard is armed, so that any allocation made while setting up the stack
      // does not count against the handler.
      platform::install_thread_alt_stack();
      // From here on any malloc or free ends the child with code 97.
      velor_test::arm_allocation_guard();
      velor_test::crash_null_dereference();
    });
    worker.join();
  });
  EXPECT_TRUE(result.died_by(SIGSEGV)) << result.describe() << "\n" << result.report;
  std::vector<std::string> names = crash_files(home + "/velor/zorvi");
  ASSERT_EQ(names.size(), 2u);
  auto log_zip = velor_test::read_zip(home + "/velor/zorvi/" + names[0]);
  ASSERT_EQ(log_zip.size(), 1u);
  EXPECT_NE(log_zip.begin()->second.find("velor_test::crash_null_dereference()"), std::string::npos);
}

// The state letter of a thread ('S' while it sleeps in a blocking call).
char thread_state(pid_t tid) {
  std::string stat = velor_test::read_file("/proc/self/task/" + std::to_string(tid) + "/stat");
  // The thread name stands in parentheses and may itself contain spaces or a closing parenthesis,
  // so the last one is taken. In "12 (a) b) S 1" the letter two places after it is S.
  size_t close = stat.rfind(')');
  // Text too short to hold the letter, as when the thread is gone, gives '?', and a caller waiting
  // for 'S' simply asks again.
  return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

// The crash comes on the main thread while another thread is stuck inside the logger. A handler
// that waited for the logger's lock would hang, and the child would never die by its signal.
TEST(EngineCrashSafety, CrashWhileALoggerCallHoldsItsLockStillWritesTheFiles) {
  const velor_test::Temp_Folder home_folder;
  const std::string home = home_folder.path();
  child_result result = run_in_child([&] {
    install_engine_handler(home);
    // Standard output becomes a pipe that nobody drains, filled to the brim:
    // the next log line blocks inside the logger with its lock held.
    int stuck[2];
    if (pipe(stuck) != 0) _exit(3);
    dup2(stuck[1], 1);
    // Opening the pipe anew through /proc gives a separate file description, so O_NONBLOCK applies
    // to the filler alone. A duplicated descriptor would share the flag with standard output, and
    // the logger's write would then fail at once and not block.
    std::string again = "/proc/self/fd/" + std::to_string(stuck[1]);
    int filler = open(again.c_str(), O_WRONLY | O_NONBLOCK);
    std::string block(65536, 'x');
    // Partial writes count as progress; the loop ends when the full pipe refuses a write.
    while (write(filler, block.data(), block.size()) > 0) {
    }
    // The thread publishes its id here, and the main thread waits until it is set and that thread
    // sleeps. Crashing earlier could miss the moment when the lock is held.
    std::atomic<pid_t> logger_thread{0};
    std::thread blocked([&] {
      logger_thread = static_cast<pid_t>(syscall(SYS_gettid));
      qel::common::Singleton<qel::common::Log_Manager>::instance()->log(2, "%s\n", "this line never gets out");
    });
    while (logger_thread.load() == 0 || thread_state(logger_thread.load()) != 'S') sched_yield();
    velor_test::report("logger blocked\n");
    // The blocked thread is never joined, because the signal ends the whole process first.
    velor_test::crash_null_dereference();
  });
  EXPECT_TRUE(result.died_by(SIGSEGV)) << result.describe() << "\n" << result.report;
  EXPECT_NE(result.report.find("logger blocked\n"), std::string::npos) << result.report;
  std::vector<std::string> names = crash_files(home + "/velor/zorvi");
  ASSERT_EQ(names.size(), 2u);
  // Standard output is still stuck, so the log file is where the handler's own lines can be seen.
  std::string log_file = velor_test::read_file(home + "/velor/zorvi/zorvi_runtime_info.log");
  EXPECT_NE(log_file.find("] generate crash file: MINIDUMP : "), std::string::npos) << log_file;
}

// Uninstall must hand crashes back completely: no engine archives appear, and a single application
// dump lands in the folder set just before the crash.
TEST(EngineCrashSafety, AfterUninstallTheApplicationReporterTakesTheCrash) {
  const velor_test::Temp_Folder home_folder;
  const std::string home = home_folder.path();
  const velor_test::Temp_Folder dumps_folder;
  const std::string dumps = dumps_folder.path();
  child_result result = run_in_child([&] {
    install_engine_handler(home);
    zorvi::CCatchException::Instance()->Uninstall();
    crash_report_set_folder(dumps.c_str());
    velor_test::crash_null_dereference();
  });
  EXPECT_TRUE(result.died_by(SIGSEGV)) << result.describe();
  EXPECT_TRUE(crash_files(home + "/velor/zorvi").empty());
  std::vector<std::string> names = velor_test::folder_names(dumps);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(\d{17}_services_tests\.dmp)"))) << names[0];
}

}  // namespace
