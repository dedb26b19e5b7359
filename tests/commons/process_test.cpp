/*
 * Runs real programs through the process helper and checks exit codes, time-outs and what is left
 * running afterwards, then loads a shared library and looks up its symbols. The time-out tests
 * have the shell write a process id to a file, because the helper returns just a code. They read
 * that id back and watch the process through /proc, polling where the kernel or another thread
 * needs a moment.
 */
#include "commons/process.h"

#include "tests/platform/support/temp_folder.h"
#include "tests/support/eventually.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace qu = qel::utils;

namespace {

// A killed process whose parent has not reaped it yet is a zombie: dead.
bool alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return false;
  // The command name stands in parentheses and may itself hold blanks or a closing one, so the
  // search runs from the end. In "42 (sleep) S 1" the last parenthesis is at 9 and the state
  // letter at 11.
  const std::string::size_type close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

using velor_test::eventually;

pid_t read_pid(const std::string& path) {
  pid_t pid = 0;
  // The file may be absent or still empty at first, so it is opened afresh on each try. If no id
  // turns up the result is 0, which the callers assert against.
  eventually([&] {
    std::ifstream in(path);
    return static_cast<bool>(in >> pid) && pid > 0;
  });
  return pid;
}

TEST(RunProcess, ExitCodesAndCommandLines) {
  wav_test::temp_folder folder;
  const std::string script = folder.file("my script.sh");
  // The temporary stream closes at the end of this statement. Linux refuses to execute a file that
  // is still open for writing.
  std::ofstream(script) << "#!/bin/sh\nexit \"$1\"\n";
  chmod(script.c_str(), 0755);

  struct Case {
    std::string program;
    std::string args;
    int expected;
  };
  const Case cases[] = {
      {"/bin/sh", "-c \"exit 3\"", 3},
      {"/bin/sh", "-c 'test \"a b\" = \"a b\"'", 0},
      {"sh", "-c \"exit 4\"", 4},        // not a path: tried again through PATH
      {"", "sh -c \"exit 5\"", 5},        // the whole command line in args
      {script, "7", 7},                   // a program path with a blank
      {"", "\"" + script + "\" 9", 9},    // the same, quoted in the command line
      {"/no/such/program", "x", -1},
      {"", "", -1},
      {"", "   ", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " | " + c.args);
    // Each row runs twice, with a limit and every flag given, and with -1 and the last two flags
    // left at their defaults.
    EXPECT_EQ(qu::run_process(c.program, c.args, 20000, false, true, false), c.expected);
    EXPECT_EQ(qu::run_process(c.program, c.args, -1, true), c.expected);
  }
}

TEST(RunProcess, TimeOutWithJobKillsTheWholeGroup) {
  wav_test::temp_folder folder;
  const std::string pid_file = folder.file("pid");
  // $! is the id of the background sleep, a grandchild of the test, and wait keeps the shell
  // itself alive until the time-out. Killing the shell alone would leave that sleep running.
  const std::string args = "-c 'sleep 60 & echo $! > \"" + pid_file + "\"; wait'";
  EXPECT_EQ(qu::run_process("/bin/sh", args, 300, true, true, true), -1);
  const pid_t grandchild = read_pid(pid_file);
  ASSERT_GT(grandchild, 0);
  EXPECT_TRUE(eventually([&] { return !alive(grandchild); }));
}

TEST(RunProcess, TimeOutWithoutKillLeavesTheProgramRunning) {
  wav_test::temp_folder folder;
  const std::string pid_file = folder.file("pid");
  // exec replaces the shell, so $$ is the id of the sleep itself and the later kill hits the right
  // process.
  const std::string args = "-c 'echo $$ > \"" + pid_file + "\"; exec sleep 60'";
  EXPECT_EQ(qu::run_process("/bin/sh", args, 200, false), -1);
  const pid_t child = read_pid(pid_file);
  ASSERT_GT(child, 0);
  EXPECT_TRUE(alive(child));
  kill(child, SIGKILL);
  // Our own child: a background reaper collects it, no zombie stays.
  struct stat entry;
  const std::string proc = "/proc/" + std::to_string(child);
  // A zombie still has its /proc entry, so this waits for the entry to vanish; alive() would
  // already be false for a zombie.
  EXPECT_TRUE(eventually([&] { return stat(proc.c_str(), &entry) != 0; }));
}

TEST(Library, LoadsAndLooksUpSymbols) {
  void* library = qu::load_library("libm.so.6");
  ASSERT_NE(library, nullptr);
  // The lookup returns an untyped address, so the caller has to supply the matching signature.
  auto cosine = reinterpret_cast<double (*)(double)>(qu::get_proc_address(library, "cos"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(qu::get_proc_address(library, "no_such_symbol"), nullptr);
  EXPECT_TRUE(qu::free_library(library));
  EXPECT_EQ(qu::load_library("/no/such/library.so"), nullptr);
  EXPECT_EQ(qu::load_library(""), nullptr);
  // An ELF program carries no RCDATA resource, so the lookup reports -1.
  EXPECT_EQ(qu::load_resource("/bin/sh", 1, "RCDATA", nullptr), -1);
  EXPECT_FALSE(qu::is_maker_signed_file("/bin/sh"));
}

}  // namespace
