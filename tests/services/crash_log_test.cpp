// The crash path's own log lines reach the log file only when it is a regular
// file: a FIFO nobody reads would stop the crash handler for ever.
#include "services/crash_log.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace {

TEST(CrashLog, LinesGoToARegularLogFileOnly) {
  velor_test::Temp_Folder dir;
  const zorvi::crash_log_settings saved = zorvi::crash_log_current();
  zorvi::crash_log_settings settings;
  settings.targets = 4;
  settings.prefix_flags = 0;
  for (const char* name : {"fifo", "log"}) {
    SCOPED_TRACE(name);
    const std::string path = dir / name;
    if (std::string(name) == "fifo") {
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    }
    settings.path = path;
    zorvi::crash_log_set(settings);
    EXPECT_TRUE(zorvi::crash_log_write(zorvi::crash_log_info, "line\n"));
    zorvi::crash_log_append_file("raw\n", 4);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    if (S_ISFIFO(st.st_mode)) continue;
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    EXPECT_EQ(text.str(), "line\nraw\n");
  }
  zorvi::crash_log_set(saved);
}

}  // namespace
