/*
 * Drives the console reader through a pipe: the test writes bytes at one end while run() reads
 * lines from the other on its own thread. Each line passes through execute to a render with canned
 * engine answers, and print collects the replies for the test to search. As the two threads run
 * side by side, tests wait for a reply or a count before they compare. init, start and run must
 * come in that order, and the reader thread is joined before the pipe is closed.
 */
#include "PlayCore/ffmpeg/console/console_commander.h"

#include "PlayCore/ffmpeg/console/command_render.h"
#include "PlayCore/ffmpeg/core/config.h"
#include "platform/debug/debug_output.h"
#include "tests/PlayCore/ffmpeg/support/recording_context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

using test_media::eventually;

// An interpreter whose engine commands answer 0 with a fixed text.
class answering_render : public zorvi::command_render {
 protected:
  int engine_command(std::vector<std::string>& tokens, std::ostringstream& out) override {
    out << "done " << tokens[0] << "\n";
    return 0;
  }
};

// A console reader on a pipe whose replies are collected.
class piped_commander : public zorvi::console_commander {
 public:
  // The render is started here so that its command table is complete before the reader thread can
  // run a line.
  explicit piped_commander(int fd) : zorvi::console_commander(fd) { render.start(); }

  // Returns a copy made under the lock, since print appends on the reader thread while the test
  // polls.
  std::string replies() {
    std::lock_guard<std::mutex> guard(mutex_);
    return replies_;
  }
  // Raised before the line is run, so reaching a count does not yet mean that the reply has been
  // collected.
  std::atomic<int> executed{0};

 protected:
  int execute(const std::string& line, std::ostringstream& out) override {
    ++executed;
    return render.execute(line, out);
  }
  void print(std::ostringstream& out) override {
    std::lock_guard<std::mutex> guard(mutex_);
    replies_ += out.str();
  }

 private:
  answering_render render;
  std::mutex mutex_;
  std::string replies_;
};

class ConsoleCommander : public ::testing::Test {
 protected:
  // Waits for RUNNING at the end so that a test which stops at once meets a reader already in
  // run(), not one still starting.
  void SetUp() override {
    ASSERT_EQ(0, pipe2(fds, O_CLOEXEC));
    commander.reset(new piped_commander(fds[0]));
    std::vector<std::string> args;
    ASSERT_EQ(0, commander->init(args));
    ASSERT_EQ(0, commander->start());
    reader = std::thread([this] { run_result = commander->run(); });
    ASSERT_TRUE(eventually([&] { return commander->get_state() == qel::common::Module::RUNNING; }));
  }
  // Also serves tests that have already stopped and joined, hence the joinable check. The join
  // comes before the closes so that the reader never polls a closed descriptor.
  void TearDown() override {
    commander->stop(0);
    if (reader.joinable()) reader.join();
    if (fds[1] >= 0) close(fds[1]);
    close(fds[0]);
  }
  // A write may take only part of the bytes, and it blocks while the pipe is full, so long input
  // relies on the reader draining it.
  void feed(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(fds[1], bytes.data() + done, bytes.size() - done);
      ASSERT_GT(n, 0);
      done += static_cast<size_t>(n);
    }
  }
  // Closes the only write end, which gives the reader end of file. The -1 keeps TearDown from
  // closing it twice.
  void end_input() {
    close(fds[1]);
    fds[1] = -1;
  }
  bool replied(const std::string& text) {
    return eventually([&] { return commander->replies().find(text) != std::string::npos; });
  }

  int fds[2] = {-1, -1};
  std::unique_ptr<piped_commander> commander;
  std::thread reader;
  // Starts at 99 so that a 0 can only come from run() having returned.
  std::atomic<int> run_result{99};
};

const std::string unknown = "unkown command, type 'help' command for all supported now.\n";

TEST_F(ConsoleCommander, RunsEachLineAndWritesItsReply) {
  feed("seek 10 0\n\n\nhelp\nbogus\n");
  // Lines are answered in order, so once the last reply is there the earlier ones are too.
  ASSERT_TRUE(replied(unknown));
  const std::string all = commander->replies();
  EXPECT_EQ(0u, all.find("done seek\nallowed commands:\n\nbrightness\n")) << all;
  // The last place the text is found is exactly its own length from the end, so nothing follows
  // it.
  EXPECT_EQ(all.size() - unknown.size(), all.rfind(unknown));
  EXPECT_EQ(3, commander->executed);  // empty lines run nothing
  EXPECT_EQ("console", std::string(commander->get_name()));
  EXPECT_EQ("[zorvi] ", commander->get_prompt());
  EXPECT_EQ(0u, commander->get_banner().find("------"));
  EXPECT_NE(std::string::npos, commander->get_banner().find("---------------------  Welcome ---------------------\n"));
}

// "help" returns -1, and for a last line without a break a negative code withholds the text. The
// same command followed by a break is shown, as the test above checks.
TEST_F(ConsoleCommander, LastLineWithoutBreakIsRunAndItsFailureNotShown) {
  feed("help");
  end_input();
  ASSERT_TRUE(eventually([&] { return commander->executed == 1; }));
  // The reader keeps polling at the end of input until it is stopped.
  EXPECT_EQ(qel::common::Module::RUNNING, commander->get_state());
  EXPECT_EQ("", commander->replies());
  commander->stop(0);
  reader.join();
  EXPECT_EQ(0, run_result);
  EXPECT_EQ(qel::common::Module::STOPPED, commander->get_state());
}

TEST_F(ConsoleCommander, LastLineThatSucceedsIsShown) {
  feed("volume 50 1");
  end_input();
  EXPECT_TRUE(replied("done volume\n"));
}

// Nothing is written and the write end stays open, so only the stop can end run().
TEST_F(ConsoleCommander, StopEndsAWaitingReader) {
  commander->stop(0);
  reader.join();
  EXPECT_EQ(0, run_result);
  EXPECT_EQ(0, commander->executed);
}

TEST_F(ConsoleCommander, LongAndBinaryLinesGetTheUnknownReply) {
  feed(std::string(100 * 1024, 'x') + "\n");
  ASSERT_TRUE(replied(unknown));
  // A line above the reader's limit is dropped whole; the next line still runs.
  feed("seek " + std::string(3 << 20, '7') + " 0\nmute 1\n");
  ASSERT_TRUE(replied("done mute\n"));
  // The dropped line still earns one unknown reply, which is the second one here. It counts as a
  // run too: with the first line, "mute 1" and the binary line below, that makes 4.
  EXPECT_EQ(unknown + unknown + "done mute\n", commander->replies());
  const char binary[] = "\x00\xff\x1b[2J;rm -rf /\n";
  // The size is taken from the array because the text begins with a NUL; the 1 leaves out the
  // terminator.
  feed(std::string(binary, sizeof binary - 1));
  EXPECT_TRUE(eventually([&] { return commander->executed == 4; }));
  EXPECT_TRUE(replied(unknown + unknown + "done mute\n" + unknown));
}

TEST(ConsoleCommanderLifeCycle, GuardsAndConsoleSetting) {
  int fds[2];
  ASSERT_EQ(0, pipe2(fds, O_CLOEXEC));
  std::vector<std::string> debug_texts;
  auto previous = platform::set_debug_handler(
      [&](const platform::debug_origin&, const std::string& text) { debug_texts.push_back(text); });
  zorvi::config::instance()->console_win = 1;
  {
    piped_commander c(fds[0]);
    std::vector<std::string> args;
    // run() is refused both before init and between init and start.
    EXPECT_EQ(-1, c.run());  // not started
    EXPECT_EQ(0, c.init(args));
    EXPECT_EQ(-1, c.init(args));
    EXPECT_EQ(-1, c.run());
    EXPECT_EQ(0, c.start());
    EXPECT_EQ(qel::common::Module::STARTED, c.get_state());
    EXPECT_EQ(0, c.start());  // nothing changes
    EXPECT_EQ(0, c.stop(0));
    EXPECT_EQ(qel::common::Module::STOPPED, c.get_state());
    EXPECT_EQ(0, c.fini());
    EXPECT_EQ(qel::common::Module::FINISHED, c.get_state());
  }
  zorvi::config::instance()->console_win = 0;
  // The handler refers to the local debug_texts, so the previous one is put back before that
  // vector goes away.
  platform::set_debug_handler(previous);
  // One pair of texts in all: the second start() opened nothing again.
  EXPECT_EQ((std::vector<std::string>{"open_console_window 1", "open_console_window 2"}), debug_texts);
  // The pipe stays the input: the test's standard streams were not reopened.
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
