// A desktop test program started without a display stops at once and says
// why, instead of letting each test wait for windows that never come.
#include "tests/support/bin_dir.h"
#include "tests/support/run_command.h"

#include <gtest/gtest.h>

#include <unistd.h>

TEST(DesktopPrograms, WithoutADisplayEndAtOnceSayingWhy) {
  const std::string program = velor_test::bin_dir() + "/../tests/playcore_tests_desktop";
  if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << "not built: " << program;
  for (const char* display : {"", ":65000"}) {
    SCOPED_TRACE(display);
    const velor_test::command_result r = velor_test::run_command(
        {"sh", "-c", "DISPLAY=\"$1\" exec \"$0\" 2>&1", program, display}, std::chrono::seconds(20));
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("desktop tests need an X display"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("[ RUN"), std::string::npos) << "no test may start";
  }
}
