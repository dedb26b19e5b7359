#include "commons/console.h"
#include "platform/console/console.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In a child: install the handler, leave a grandchild waiting on the event,
// then take the signal. The child must end by that signal (the default action
// still runs) after the event was set (the grandchild reports it).
TEST(ConsoleHandler, SignalsSetTheEventThenEndTheProcess) {
  for (int signal_number : {SIGINT, SIGQUIT, SIGHUP, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      signal(SIGQUIT, SIG_DFL);
      struct rlimit no_core = {0, 0};
      setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT would dump one
      if (!qel::utils::install_console_handler()) _exit(10);
      if (platform::console_control_signalled()) _exit(11);
      if (fork() == 0) {
        const char verdict = platform::wait_console_control(20000) ? 'E' : 'N';
        ssize_t ignored = write(report[1], &verdict, 1);
        (void)ignored;
        _exit(0);
      }
      raise(signal_number);
      _exit(12);
    }
    close(report[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status)) << status;
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), signal_number);
    }
    char verdict = 0;
    EXPECT_EQ(read(report[0], &verdict, 1), 1);
    EXPECT_EQ(verdict, 'E');
    close(report[0]);
  }
}

TEST(Console, WithoutATerminalNothingIsReopened) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setsid();  // no controlling terminal
    const bool opened = qel::utils::open_console();
    qel::utils::set_console_title();
    qel::utils::close_console();
    _exit(opened ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
