/*
 * Checks what the logger writes and where: prefixes, level filtering, the console, file and memory
 * targets, rotation, use from many threads and delivery through an io service. Targets, mask,
 * prefix and path are plain fields that the tests fill in before init(); log() then takes a level
 * and a printf-style format. Results are read back from the memory ring, the captured streams or
 * the file, and fini() closes the log before most of the file checks.
 */
#include "commons/log_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "commons/files.h"
#include "tests/platform/support/temp_folder.h"
#include "tests/support/odd_files.h"

namespace {

using qel::common::Log_Manager;
using qel::common::Singleton;
using Temp_Folder = wav_test::temp_folder;

// Binary mode keeps line ends as written, so texts compare byte for byte. A file that cannot be
// opened reads as empty text.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A logger that keeps its lines in the memory ring.
struct Ring_Logger : Log_Manager {
  // The fields are set before init(), as in the other tests; the default mask of 0xFF lets through
  // every level used here.
  explicit Ring_Logger(unsigned prefix, unsigned mask = 0xFF) {
    targets = qel::common::LOG_MEMORY;
    prefix_flags = prefix;
    level_mask = mask;
    init(0, nullptr);
  }
};

TEST(LogManagerTest, InitNamesItAndMovesToInitialized) {
  Log_Manager log;
  EXPECT_EQ(log.get_state(), Log_Manager::FINISHED);
  EXPECT_EQ(log.init(0, nullptr), 0);
  EXPECT_STREQ(log.get_name(), "log");
  EXPECT_EQ(log.get_state(), Log_Manager::INITIALIZED);
  EXPECT_EQ(log.init(0, nullptr), 0);  // no second init
  EXPECT_EQ(log.get_state(), Log_Manager::INITIALIZED);
}

// The prefix flags add up: 1 is the level name, 2 the time and 8 the thread id, so 11 shows all
// three and 9 leaves out the time. Level 3 is two level bits at once and matches no single name,
// which gives the text "unkown", spelled that way in the output.
TEST(LogManagerTest, PrefixTable) {
  const std::string time = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)";
  // Lines are logged on this thread, so its kernel id is the one expected in the prefix.
  const std::string tid = std::to_string(gettid());
  const struct {
    unsigned flags;
    unsigned level;
    std::string pattern;
  } cases[] = {
      {11, 2, R"(\[info )" + time + " " + tid + R"(\] hello 7\n)"},
      {2, 2, R"(\[)" + time + R"(\] hello 7\n)"},
      {1, 1, R"(\[debg\] hello 7\n)"},
      {9, 4, R"(\[warn )" + tid + R"(\] hello 7\n)"},
      {1, 8, R"(\[erro\] hello 7\n)"},
      {1, 3, R"(\[unkown\] hello 7\n)"},
      {0, 2, R"(hello 7\n)"},
      {11, 2 | 32, R"(hello 7\n)"},  // a status record carries no prefix
  };
  for (const auto& c : cases) {
    Ring_Logger log(c.flags);
    EXPECT_EQ(log.log(c.level, "hello %d\n", 7), 0);
    EXPECT_TRUE(std::regex_match(log.memory_text(), std::regex(c.pattern)))
        << c.flags << "/" << c.level << ": " << log.memory_text();
  }
}

TEST(LogManagerTest, MaskFiltersAndLongMessagesArriveWhole) {
  Ring_Logger log(0, qel::common::LM_ERROR);
  // A message the mask rejects returns -1 and leaves no trace, while a delivered one returns 0.
  EXPECT_EQ(log.log(qel::common::LM_INFO, "dropped\n"), -1);
  EXPECT_EQ(log.memory_text(), "");
  std::string long_text(5000, 'z');
  EXPECT_EQ(log.log(qel::common::LM_ERROR, "%s\n", long_text.c_str()), 0);
  EXPECT_EQ(log.memory_text(), long_text + "\n");
}

TEST(LogManagerTest, ConsoleOnlyLinesReachStandardOutputAlone) {
  Temp_Folder dir;
  Log_Manager log;
  log.targets = qel::common::LOG_STDOUT | qel::common::LOG_FILE | qel::common::LOG_MEMORY |
                qel::common::LOG_DEBUGGER;
  log.level_mask = 0xFF;
  log.path = dir.file("log.txt");
  log.init(0, nullptr);
  // Both streams are captured because LOG_STDOUT writes to standard output and LOG_DEBUGGER to
  // standard error.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  log.log(qel::common::LM_INFO | qel::common::LM_CONSOLE_ONLY, "console\n");
  log.log(qel::common::LM_INFO, "everywhere\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "console\neverywhere\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "everywhere\n");
  EXPECT_EQ(log.memory_text(), "everywhere\n");
  // The file is read while the log is still open, so a line must have reached it by the time log()
  // returns.
  EXPECT_EQ(read_all(dir.file("log.txt")), "everywhere\n");
}

TEST(LogManagerTest, RingKeepsTheNewestTwoThirds) {
  Ring_Logger log(0);
  std::string filler(1022, 'x');
  // A line is one letter, 1,022 fillers and the newline, 1,024 bytes in all.
  for (int i = 0; i < 64; ++i) log.log(2, "%c%s\n", 'A' + i % 26, filler.c_str());
  // 64 lines of 1024 bytes reach 65,536: the ring restarts at byte 21,845.
  std::string text = log.memory_text();
  // 21,845 is a third of 65,536, rounded down. The 43,691 bytes left are 42 whole lines and 683
  // bytes of an older one, so the text begins in the middle of a line.
  EXPECT_EQ(text.size(), 65536u - 21845u);
  EXPECT_EQ(text.substr(text.size() - 1024, 1), "L");  // line 63: 'A' + 63 % 26
  log.log(2, "last\n");
  EXPECT_EQ(log.memory_text().size(), 65536u - 21845u + 5u);
}

TEST(LogManagerTest, FileIsTruncatedOrAppendedOnInit) {
  Temp_Folder dir;
  std::string path = dir.file("log.txt");
  // Bit 2 in targets selects appending. The old content is written anew in each round, so the
  // rounds do not depend on each other.
  for (unsigned append : {0u, 2u}) {
    qel::utils::write_file("old\n", 4, path, false);
    Log_Manager log;
    log.targets = qel::common::LOG_FILE | append;
    log.level_mask = 0xFF;
    log.path = path;
    log.init(0, nullptr);
    log.log(2, "new\n");
    log.fini();
    EXPECT_EQ(read_all(path), append ? "old\nnew\n" : "new\n");
  }
}

// Only a regular file is opened: a FIFO nobody reads (an open would wait for
// ever) and a device behind a link are left alone, like a missing folder.
TEST(LogManagerTest, UnopenableFileIsReportedOnceAndOtherTargetsGoOn) {
  for (const char* kind : {"missing folder", "FIFO", "link to a device node"}) {
    SCOPED_TRACE(kind);
    Temp_Folder dir;
    const std::string path = dir.file(std::string(kind) == "missing folder" ? "missing/log.txt" : "log.txt");
    if (std::string(kind) == "FIFO") {
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    }
    // Making a device node can need rights the test run lacks, so this kind may be passed over
    // while the others still run. The link's target is relative and resolves in the link's own
    // folder.
    if (std::string(kind) == "link to a device node" &&
        (!velor_test::make_zero_device(dir.file("node")) || symlink("node", path.c_str()) != 0)) {
      std::printf("[ SKIPPED  ] %s: cannot be made here\n", kind);
      continue;
    }
    Log_Manager log;
    log.targets = qel::common::LOG_FILE | qel::common::LOG_MEMORY | qel::common::LOG_APPEND;
    log.level_mask = 0xFF;
    log.path = path;
    // Capturing starts before init() so that a message from either init() or log() is seen; the
    // exact comparison below then proves there was just one.
    testing::internal::CaptureStderr();
    log.init(0, nullptr);
    log.log(2, "kept\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "open log file error: " + log.path + "\n");
    EXPECT_EQ(log.memory_text(), "kept\n");
  }
}

TEST(LogManagerTest, ANewLogIsPrivateToTheUser) {
  Temp_Folder dir;
  Log_Manager log;
  log.targets = qel::common::LOG_FILE;
  log.path = dir.file("log.txt");
  // init() alone creates the file, so nothing has to be logged.
  log.init(0, nullptr);
  log.fini();
  struct stat st {};
  ASSERT_EQ(stat(log.path.c_str(), &st), 0);
  // The mask 07777 drops the file type and keeps the permission and special bits, so only plain
  // owner read and write passes.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(LogManagerTest, RotationAt100MiBKeepsNinePredecessors) {
  Temp_Folder dir;
  std::string path = dir.file("zorvi.log");
  // Fills all nine predecessor slots, so the rotation has to push out the oldest.
  for (int i = 1; i <= 9; ++i) {
    std::string mark = "old" + std::to_string(i);
    qel::utils::write_file(mark.data(), int(mark.size()), path + "." + std::to_string(i), false);
  }
  Log_Manager log;
  log.targets = qel::common::LOG_FILE;
  log.level_mask = 0xFF;
  log.path = path;
  log.init(0, nullptr);
  // With the newline a line is exactly 1 MiB. This relies on the default prefix being empty, as a
  // single extra byte per line would upset the total.
  std::string chunk(1024 * 1024 - 1, 'r');
  for (int i = 0; i < 100; ++i) log.log(2, "%s\n", chunk.c_str());  // exactly 100 MiB
  log.log(2, "fresh\n");
  log.fini();
  EXPECT_EQ(read_all(path), "fresh\n");
  EXPECT_EQ(qel::utils::file_size(path + ".1"), Log_Manager::kRotateBytes);
  // Each old file moves up by one: old1 is now in .2 and old8 in .9, while old9 is gone.
  for (int i = 2; i <= 9; ++i) EXPECT_EQ(read_all(path + "." + std::to_string(i)), "old" + std::to_string(i - 1));
  EXPECT_FALSE(qel::utils::file_exists(path + ".10"));
}

TEST(LogManagerTest, LinesFromManyThreadsStayWhole) {
  Temp_Folder dir;
  Log_Manager log;
  log.targets = qel::common::LOG_FILE | qel::common::LOG_MEMORY;
  log.prefix_flags = 11;
  log.level_mask = 0xFF;
  log.path = dir.file("log.txt");
  log.init(0, nullptr);
  std::vector<std::thread> threads;
  // t is copied into each thread because the loop variable changes while the threads run.
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&log, t] {
      for (int i = 0; i < 300; ++i) log.log(2, "thread %d line %d end\n", t, i);
    });
  // All writers must be finished before fini() closes the file they log to.
  for (auto& th : threads) th.join();
  log.fini();
  std::istringstream lines(read_all(dir.file("log.txt")));
  std::regex whole(R"(\[info [-0-9: ]+ \d+\] thread \d line \d+ end)");
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) ASSERT_TRUE(std::regex_match(line, whole)) << line;
  EXPECT_EQ(count, 8 * 300);
}

TEST(LogManagerTest, PostedDeliveryRunsOnTheServiceInOrder) {
  boost::asio::io_context io;
  // Without the guard, run() could return before the first line is posted, and the service thread
  // would end.
  auto work = boost::asio::make_work_guard(io);
  std::thread service([&io] { io.run(); });
  Log_Manager log;
  log.targets = qel::common::LOG_MEMORY | qel::common::LOG_ASYNC;
  log.level_mask = 0xFF;
  log.set_io_service(&io);
  log.init(0, nullptr);
  // A single thread runs the service, so posted lines are delivered in the order they were logged.
  for (int i = 0; i < 50; ++i) log.log(2, "%d,", i);
  std::string expected;
  for (int i = 0; i < 50; ++i) expected += std::to_string(i) + ",";
  EXPECT_EQ(log.memory_text(), expected);  // fetched behind the posted lines
  // The logger is shut down while the service still runs; only then is the guard released so that
  // run() can return.
  log.fini();
  work.reset();
  service.join();
}

TEST(LogManagerTest, DescriptionTexts) {
  EXPECT_EQ(Log_Manager::level_mask_text(0xF), "|LM_DEBUG||LM_INFO||LM_WARNING||LM_ERROR|");
  EXPECT_EQ(Log_Manager::level_mask_text(0), "");
  // 0x1FF sets nine bits but yields seven names: 2 and 128 have none, as the next check shows.
  // Every name brings its own pair of bars, hence the doubled ones between neighbours.
  EXPECT_EQ(Log_Manager::targets_text(0x1FF), "|STDOUT||FILE||MEM||SYSLOG||DEBUGER||DEBUG_SERVER||CUSTOM|");
  EXPECT_EQ(Log_Manager::targets_text(2 | 128), "");
}

// Logs from its destructor, which runs after the logger's would have.
struct Late_Writer {
  ~Late_Writer() { Singleton<Log_Manager>::instance()->log(qel::common::LM_ERROR, "late line\n"); }
};

// The block runs in a child process. std::exit runs the destructors of static objects, and the
// writer is built before the logger is first fetched, so it is destroyed late. The pattern is
// matched against the child's standard error, where LOG_DEBUGGER writes.
TEST(LogManagerDeathTest, SingletonStillLogsDuringStaticDestruction) {
  EXPECT_EXIT(
      {
        static Late_Writer writer;
        Log_Manager* log = Singleton<Log_Manager>::instance();
        log->targets = qel::common::LOG_DEBUGGER;
        log->level_mask = 0xFF;
        std::exit(0);
      },
      testing::ExitedWithCode(0), "late line");
}

}  // namespace
