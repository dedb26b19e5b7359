// The engine log module over the process-wide logger, with a private data folder.
#include "PlayCore/ffmpeg/core/config.h"
#include "PlayCore/ffmpeg/core/log_manager.h"
#include "commons/files.h"
#include "commons/folders.h"
#include "commons/log_manager.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace {

qel::common::Log_Manager& logger() {
  return *qel::common::Singleton<qel::common::Log_Manager>::instance();
}

// Binary mode keeps "\r\n" as written. A file that cannot be opened reads as an empty string.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each case starts from a logger that was never set up.
class EngineLog : public ::testing::Test {
 protected:
  void SetUp() override { reset_logger(); }
  void TearDown() override { reset_logger(); }
  static void reset_logger() {
    auto& log = logger();
    log.fini();
    log.set_state(qel::common::Module::FINISHED);
    log.targets = 0;
    log.level_mask = 0;
    log.prefix_flags = 0;
    log.path.clear();
  }

  // The order matters: `data_home` reads `home`'s path when it is initialized, and it is destroyed
  // before the folder is.
  velor_test::Temp_Folder home;
  velor_test::Scoped_Env data_home{"XDG_DATA_HOME", home.path()};
  zorvi::config cfg;
  std::vector<std::string> no_args;
};

}  // namespace

TEST_F(EngineLog, DefaultsWriteAFreshFileInTheEngineFolder) {
  const std::string expected = home / "velor/zorvi/zorvi_runtime_info.log";
  ASSERT_EQ(qel::utils::create_directories(home / "velor/zorvi"), 0);
  // An earlier run's log of 8 bytes, so that a file that was appended to can be told from a new
  // one.
  ASSERT_EQ(qel::utils::write_file("old run\n", 8, expected, false), 8);

  zorvi::log_manager lm(cfg);
  ASSERT_EQ(lm.init(no_args), 0);
  EXPECT_EQ(lm.get_state(), qel::common::Module::INITIALIZED);
  EXPECT_STREQ(lm.get_name(), "log_manager");
  // The bare default name is replaced in the record by the full path with ".log" added, and the
  // logger gets the same path.
  EXPECT_EQ(cfg.runtime_info_name, expected);
  EXPECT_EQ(logger().path, expected);
  EXPECT_EQ(logger().level_mask, 0xEEu);
  EXPECT_EQ(logger().targets, 5u);
  EXPECT_EQ(logger().prefix_flags, 0xBu);
  // The second call is refused while the first one's setup stands, and the messages below still go
  // through.
  EXPECT_EQ(lm.init(no_args), -1);  // only once

  // The logger returns 0 for a message it takes and -1 for one whose level the mask leaves out, as
  // with the debug message.
  EXPECT_EQ(logger().log(qel::common::LM_INFO, "engine up %d\n", 1), 0);
  EXPECT_EQ(logger().log(qel::common::LM_DEBUG, "not written\n"), -1);
  EXPECT_EQ(lm.start(), 0);
  EXPECT_EQ(lm.stop(0), 0);
  EXPECT_EQ(lm.get_state(), qel::common::Module::STOPPED);
  EXPECT_EQ(lm.fini(), 0);
  EXPECT_EQ(lm.get_state(), qel::common::Module::FINISHED);

  std::string text = read_all(expected);
  EXPECT_EQ(text.find("old run"), std::string::npos);  // truncated at start
  // The prefix is checked in two pieces, its start and its end, leaving open what stands between
  // them.
  EXPECT_NE(text.find("[info "), std::string::npos) << text;
  EXPECT_NE(text.find("] engine up 1\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("not written"), std::string::npos);
}

// Unlike the test before it, this one creates no folders, so the modes checked are those the
// module itself gives.
TEST_F(EngineLog, TheLogAndTheFoldersItMakesArePrivateToTheUser) {
  zorvi::log_manager lm(cfg);
  ASSERT_EQ(lm.init(no_args), 0);
  EXPECT_EQ(logger().log(qel::common::LM_INFO, "engine up\n"), 0);
  lm.fini();
  for (const auto& [path, mode] : {std::pair{home / "velor", 0700u}, std::pair{home / "velor/zorvi", 0700u},
                                   std::pair{home / "velor/zorvi/zorvi_runtime_info.log", 0600u}}) {
    struct stat st {};
    // The mask 07777 drops the file-type bits of `st_mode` and keeps the permissions with the
    // set-id and sticky bits.
    ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 07777, mode) << path;
  }
}

// Rows in order: level 0 leaves the logger alone; targets 1 sets no file, while 5 (4 + 1) does; an
// absolute name is used as it is, with no ".log" added; an empty name gives no file.
TEST_F(EngineLog, NamesAndTargetsDecideTheFile) {
  struct row {
    int level, targets;
    std::string name;
    std::string expected_name;  // after init
    std::string expected_logger_path;
  };
  const std::string absolute = home / "elsewhere/engine.txt";
  const row rows[] = {
      {0, 0, "zorvi_runtime_info", "zorvi_runtime_info", "untouched"},
      {238, 1, "zorvi_runtime_info", "zorvi_runtime_info", ""},
      {238, 5, absolute, absolute, absolute},
      {238, 5, "", "", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.targets);
    reset_logger();
    // Only the level 0 row keeps this marker, to show that init does not write the path. The other
    // rows start from an empty one.
    logger().path = "untouched";
    if (r.expected_logger_path != "untouched") logger().path.clear();
    zorvi::config c;
    c.log_level = r.level;
    c.log_targets = r.targets;
    c.runtime_info_name = r.name;
    // `lm` writes the resolved name back into `c` during init, so it holds on to the record and
    // `c` has to outlive it.
    zorvi::log_manager lm(c);
    ASSERT_EQ(lm.init(no_args), 0);
    EXPECT_EQ(c.runtime_info_name, r.expected_name);
    EXPECT_EQ(logger().path, r.expected_logger_path);
    if (r.level == 0) {
      EXPECT_EQ(logger().level_mask, 0u);  // the logger keeps its own settings
    }
    lm.stop(0);
    lm.fini();
  }
  // No message was logged in the loop, so the folder and the file come from the module's own
  // setup.
  EXPECT_TRUE(qel::utils::is_directory(home / "elsewhere"));
  EXPECT_TRUE(qel::utils::file_exists(absolute));
}

// The refused start leaves the state at FINISHED, the same state a closed module reports.
TEST_F(EngineLog, StartBeforeInitFails) {
  zorvi::log_manager lm(cfg);
  EXPECT_EQ(lm.start(), -1);
  EXPECT_EQ(lm.get_state(), qel::common::Module::FINISHED);
}

TEST_F(EngineLog, RuntimeInformationLinesAreAppended) {
  // append_runtime_info takes no record, so the test points the process-wide one at its own file
  // instead of using the fixture's `cfg`, and puts the name back at the end.
  auto& engine_cfg = *qel::common::Singleton<zorvi::config>::instance();
  const std::string saved = engine_cfg.runtime_info_name;
  engine_cfg.runtime_info_name = home / "runtime.log";
  qel::common::Memory_Buffer a, b;
  EXPECT_EQ(zorvi::append_runtime_info("generate-feedback-info-for-crash", a), 0);
  EXPECT_EQ(zorvi::append_runtime_info("second", b), 0);
  // Both lines are present, so the second call added to the file instead of replacing it; each
  // line ends in "\r\n".
  EXPECT_EQ(read_all(home / "runtime.log"), "generate-feedback-info-for-crash\r\nsecond\r\n");
  engine_cfg.runtime_info_name = saved;
}
