// The instance lock and the hand-over sockets, with a private runtime folder:
// one holder of the lock at a time; records reach every window of a title in
// the order the windows were made; sockets of dead windows are removed; a
// window that does not answer costs the sender its time-out and no more.
#include "platform/instance/copy_data.h"
#include "platform/instance/named_mutex.h"

#include "tests/support/scoped_runtime_folder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unix_listener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono;

class CopyData : public ::testing::Test {
 protected:
  velor_test::Temp_Folder dir_;
  velor_test::Scoped_Runtime_Folder runtime_{dir_.path()};
};

// Takes one connection of the endpoint and reads from it until `reader` holds
// a whole record (or the sender stops): the connection, or -1.
int take_record(platform::copy_data_endpoint& endpoint, platform::copy_data_reader& reader) {
  pollfd p {endpoint.fd(), POLLIN, 0};
  if (poll(&p, 1, 5000) != 1) return -1;
  const int c = endpoint.accept_connection();
  if (c < 0) return -1;
  char buffer[4096];
  while (!reader.complete()) {
    pollfd q {c, POLLIN, 0};
    if (poll(&q, 1, 5000) != 1) break;
    const ssize_t n = read(c, buffer, sizeof buffer);
    if (n <= 0) break;
    reader.feed(buffer, static_cast<size_t>(n));
  }
  return c;
}

// Takes one connection of the endpoint and reads one record from it.
std::string receive_one(platform::copy_data_endpoint& endpoint, uint32_t max_size, uint32_t* tag = nullptr,
                        bool answer = true, uint8_t result = 1, bool* sender_gone = nullptr) {
  platform::copy_data_reader reader(max_size);
  const int c = take_record(endpoint, reader);
  if (c < 0) return "no connection";
  if (sender_gone) *sender_gone = platform::copy_data_endpoint::sender_gone(c);
  if (answer && reader.complete()) platform::copy_data_endpoint::acknowledge(c, result);
  close(c);
  if (!reader.complete()) return "incomplete";
  const platform::copy_data_struct r = reader.record();
  if (tag) *tag = r.data;
  return r.size ? std::string(static_cast<const char*>(r.bytes), r.size) : std::string();
}

TEST_F(CopyData, TheLockHasOneHolderAtATimeAndIsFreedWithIt) {
  auto first = std::make_unique<platform::named_mutex>("test-lock");
  EXPECT_FALSE(first->already_exists());
  platform::named_mutex second("test-lock");
  EXPECT_TRUE(second.already_exists());
  EXPECT_FALSE(second.try_take());
  platform::named_mutex other("another-lock");
  EXPECT_FALSE(other.already_exists()) << "names are independent";
  first.reset();
  EXPECT_TRUE(second.try_take()) << "closing the holder frees the lock";
}

// A library may fork a copy of the process that never reaches its exec (the
// D-Bus library's helper, hung). When the holder dies, as a crash ends it,
// its lock and its window's socket go with it all the same: the next start
// takes the lock and finds no window to wait for.
TEST_F(CopyData, AHolderThatDiesLeavesNeitherLockNorSocketToACopyOfIt) {
  int ready[2], copy_ready[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(copy_ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    platform::named_mutex lock("test-lock");
    platform::copy_data_endpoint window;
    if (lock.already_exists() || !window.open("VelorTesmo播放器")) _exit(2);
    const pid_t copy = fork();
    if (copy == 0) {
      // Running: what fork() does to the copy is done.
      if (write(copy_ready[1], "c", 1) != 1) _exit(3);
      pause();
      _exit(0);
    }
    char running = 0;
    if (read(copy_ready[0], &running, 1) != 1 || write(ready[1], &copy, sizeof copy) != sizeof copy) _exit(3);
    _exit(1);  // nothing closed by hand
  }
  pid_t copy = 0;
  ASSERT_EQ(read(ready[0], &copy, sizeof copy), ssize_t(sizeof copy));
  struct ender {
    pid_t pid;
    ~ender() { kill(pid, SIGKILL); }
  } end_copy{copy};
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  ASSERT_EQ(WEXITSTATUS(status), 1);
  platform::named_mutex next("test-lock");
  EXPECT_FALSE(next.already_exists()) << "the copy kept the lock";
  for (const std::string& socket : platform::find_top_level_windows("VelorTesmo播放器"))
    EXPECT_EQ(platform::send_copy_data(socket, 1052, "x", 1, 500), platform::copy_data_result::gone)
        << "the copy kept the socket";
  for (int fd : {ready[0], ready[1], copy_ready[0], copy_ready[1]}) close(fd);
}

TEST_F(CopyData, ALockThatCannotBeMadeCountsAsTaken) {
  velor_test::Scoped_Env tmp("TMPDIR", dir_ / "missing/tmp");
  velor_test::Scoped_Runtime_Folder nowhere(dir_ / "missing/folder");
  platform::named_mutex a("test-lock"), b("test-lock");
  EXPECT_FALSE(a.already_exists());
  EXPECT_FALSE(b.already_exists());
}

TEST_F(CopyData, RecordsReachEveryWindowOfTheTitleInTheOrderTheyWereMade) {
  platform::copy_data_endpoint first, second, foreign;
  ASSERT_TRUE(first.open("VelorTesmo播放器"));
  ASSERT_TRUE(second.open("VelorTesmo播放器"));
  ASSERT_TRUE(foreign.open("VelorTesmo播放器 "));
  EXPECT_FALSE(first.open("VelorTesmo播放器")) << "one socket per window";

  const auto windows = platform::find_top_level_windows("VelorTesmo播放器");
  ASSERT_EQ(windows, (std::vector<std::string>{first.path(), second.path()}))
      << "a title with an extra blank is another title";
  EXPECT_TRUE(platform::find_top_level_windows("velortesmo播放器").empty()) << "letter case counts";

  const std::u16string text = u"\"/usr/bin/VelorPlayer\" \"/媒体/a b.mp4\"";
  const uint32_t size = static_cast<uint32_t>(text.size() * 2);
  for (auto* endpoint : {&first, &second}) {
    std::string got;
    uint32_t tag = 0;
    std::thread receiver([&] { got = receive_one(*endpoint, 2046, &tag); });
    EXPECT_EQ(platform::send_copy_data(endpoint->path(), 1052, text.data(), size, 1500),
              platform::copy_data_result::delivered);
    receiver.join();
    EXPECT_EQ(tag, 1052u);
    EXPECT_EQ(got, std::string(reinterpret_cast<const char*>(text.data()), size));
  }

  std::string empty = "unset";
  std::thread receiver([&] { empty = receive_one(first, 2046); });
  EXPECT_EQ(platform::send_copy_data(first.path(), 1052, nullptr, 0, 1500), platform::copy_data_result::delivered);
  receiver.join();
  EXPECT_EQ(empty, "") << "an empty command line is a record of 0 bytes";

  const std::string path = first.path();
  first.close();
  EXPECT_EQ(access(path.c_str(), F_OK), -1) << "a closed window's socket goes with it";
}

TEST_F(CopyData, ASocketLeftByADeadWindowIsRemovedWhenSentTo) {
  platform::copy_data_endpoint live;
  ASSERT_TRUE(live.open("title"));
  // What a crash leaves: the name of a socket nobody listens on.
  const std::string folder = platform::copy_data_folder();
  const std::string dead = folder + "/" + live.path().substr(folder.size() + 1, 17) + "0000000000000001-1";
  const int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address {};
  address.sun_family = AF_UNIX;
  ASSERT_LT(dead.size(), sizeof address.sun_path);
  dead.copy(address.sun_path, dead.size());
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(s);

  ASSERT_EQ(platform::find_top_level_windows("title"), (std::vector<std::string>{dead, live.path()}))
      << "the older name first";
  EXPECT_EQ(platform::send_copy_data(dead, 1052, "x", 1, 1500), platform::copy_data_result::gone);
  EXPECT_EQ(platform::find_top_level_windows("title"), (std::vector<std::string>{live.path()}));
}

TEST_F(CopyData, AWindowThatDoesNotAnswerCostsTheTimeOutOnly) {
  platform::copy_data_endpoint silent;
  ASSERT_TRUE(silent.open("title"));
  const auto start = steady_clock::now();
  EXPECT_EQ(platform::send_copy_data(silent.path(), 1052, "abc", 3, 300), platform::copy_data_result::no_answer);
  const auto spent = duration_cast<milliseconds>(steady_clock::now() - start).count();
  EXPECT_GE(spent, 300);
  EXPECT_LT(spent, 1500);

  platform::copy_data_endpoint closing;
  ASSERT_TRUE(closing.open("title"));
  std::string got;
  std::thread receiver([&] { got = receive_one(closing, 2046, nullptr, false); });
  EXPECT_EQ(platform::send_copy_data(closing.path(), 1052, "abc", 3, 1500), platform::copy_data_result::no_answer)
      << "read but closed without an answer";
  receiver.join();
  EXPECT_EQ(got, "abc");
}

// The answer is what the window made of the record (the message's result),
// so it can only come once the record was handled; a sender that gave up
// before that is seen to have gone, and its record is not to be handled.
TEST_F(CopyData, TheAnswerIsTheWindowsResultAndASenderThatGaveUpIsSeenGone) {
  platform::copy_data_endpoint window;
  ASSERT_TRUE(window.open("title"));
  for (const uint8_t result : {uint8_t{1}, uint8_t{3}, uint8_t{0}}) {
    bool gone = true;
    std::thread receiver([&] { receive_one(window, 2046, nullptr, true, result, &gone); });
    uint8_t answer = 99;
    EXPECT_EQ(platform::send_copy_data(window.path(), 1052, "x", 1, 1500, &answer),
              platform::copy_data_result::delivered);
    receiver.join();
    EXPECT_EQ(answer, result);
    EXPECT_FALSE(gone) << "the sender waits for its answer";
  }
  // The sender gives up before the window reads its record.
  EXPECT_EQ(platform::send_copy_data(window.path(), 1052, "late", 4, 100), platform::copy_data_result::no_answer);
  bool gone = false;
  EXPECT_EQ(receive_one(window, 2046, nullptr, true, 1, &gone), "late");
  EXPECT_TRUE(gone);
}

// A window that takes the record at once may handle it for longer than the
// sender's time-out for the taking (a folder's scan): the sender then waits
// for the result within its own bound, and a window that took the record but
// closes or stays silent is told apart from one that never took it.
TEST_F(CopyData, ATakenRecordIsAnsweredAfterItsHandlingHoweverLongWithinTheResultBound) {
  struct handling_case {
    const char* what;
    enum { answers, closes, waits_for_the_sender_to_leave } then;
    int handling_ms;  // before it answers
    int result_timeout_ms;
    platform::copy_data_result expected;
    int at_least_ms;  // the sender's time
  };
  const handling_case cases[] = {
      {"handled past the taking's time-out", handling_case::answers, 700, 3000,
       platform::copy_data_result::delivered, 700},
      {"closed after taking, without a result", handling_case::closes, 0, 3000,
       platform::copy_data_result::unfinished, 0},
      {"silent past the result bound", handling_case::waits_for_the_sender_to_leave, 0, 400,
       platform::copy_data_result::unfinished, 400},
  };
  for (const handling_case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::copy_data_endpoint window;
    ASSERT_TRUE(window.open("title"));
    std::thread receiver([&] {
      platform::copy_data_reader reader;
      const int connection = take_record(window, reader);
      ASSERT_GE(connection, 0);
      ASSERT_TRUE(reader.complete());
      EXPECT_TRUE(platform::copy_data_endpoint::confirm_taken(connection));
      if (c.then == handling_case::answers) {
        std::this_thread::sleep_for(milliseconds(c.handling_ms));
        EXPECT_TRUE(platform::copy_data_endpoint::acknowledge(connection, 4));
      } else if (c.then == handling_case::waits_for_the_sender_to_leave) {
        pollfd q {connection, POLLRDHUP, 0};
        EXPECT_EQ(poll(&q, 1, 10000), 1) << "the sender waits without bound";
      }
      close(connection);
    });
    uint8_t answer = 0;
    const auto start = steady_clock::now();
    EXPECT_EQ(platform::send_copy_data(window.path(), 1052, "folder", 6, 300, &answer, c.result_timeout_ms),
              c.expected);
    const auto spent = duration_cast<milliseconds>(steady_clock::now() - start).count();
    receiver.join();
    EXPECT_GE(spent, c.at_least_ms);
    if (c.expected == platform::copy_data_result::delivered) EXPECT_EQ(answer, 4);
  }
}

TEST_F(CopyData, ALongRuntimeFolderStillWorks) {
  // Socket addresses hold about 100 bytes of path.
  const std::string deep = dir_ / std::string(90, 'd') + "/" + std::string(60, 'e');
  ASSERT_EQ(system(("mkdir -p '" + deep + "'").c_str()), 0);
  ASSERT_EQ(chmod(deep.c_str(), 0700), 0);
  velor_test::Scoped_Runtime_Folder runtime(deep);
  platform::copy_data_endpoint endpoint;
  ASSERT_TRUE(endpoint.open("title"));
  ASSERT_GT(endpoint.path().size(), 108u);
  std::string got;
  std::thread receiver([&] { got = receive_one(endpoint, 2046); });
  EXPECT_EQ(platform::send_copy_data(endpoint.path(), 7, "long", 4, 1500), platform::copy_data_result::delivered);
  receiver.join();
  EXPECT_EQ(got, "long");
}

TEST(CopyDataReader, ReadsItsRecordWholeOrRefusesItAtItsHeader) {
  struct piece_case {
    std::string data;
    uint32_t limit;
    size_t piece;  // bytes per feed
    bool refused;
  };
  const std::string big(50000, 'x');
  for (const piece_case& c : {piece_case{"hello", 2046, 1, false}, piece_case{"hello", 5, 2, false},
                              piece_case{"hello", 4, 2, true}, piece_case{big, 1 << 20, 4096, false},
                              piece_case{big, 2046, 4096, true}, piece_case{"", 2046, 3, false}}) {
    const std::string wire = platform::encode_copy_data(1052, c.data.data(), c.data.size()) + "TRAILING";
    platform::copy_data_reader reader(c.limit);
    size_t at = 0;
    while (!reader.complete() && !reader.refused() && at < wire.size())
      at += reader.feed(wire.data() + at, std::min(c.piece, wire.size() - at));
    EXPECT_EQ(reader.announced_size(), c.data.size());
    if (c.refused) {
      EXPECT_TRUE(reader.refused()) << c.data.size();
      EXPECT_FALSE(reader.complete());
      EXPECT_EQ(at, 8u) << "nothing read past the header";
      continue;
    }
    ASSERT_TRUE(reader.complete()) << c.data.size();
    EXPECT_EQ(wire.substr(at), "TRAILING") << "bytes after the record are not taken";
    const auto r = reader.record();
    EXPECT_EQ(r.data, 1052u);
    EXPECT_EQ(r.size ? std::string(static_cast<const char*>(r.bytes), r.size) : "", c.data);
  }
}

// A name in the windows' folder that is not a socket of this user gets
// nothing: a link to another program's socket, a plain file.
TEST_F(CopyData, OnlyASocketOfOurOwnIsSentTo) {
  platform::copy_data_endpoint window;
  ASSERT_TRUE(window.open("title"));
  const std::string name = window.path();
  window.close();
  // Another program's socket, elsewhere.
  const std::string other = dir_ / "other.sock";
  const int listener = velor_test::listen_at(other);
  ASSERT_GE(listener, 0);

  ASSERT_EQ(symlink(other.c_str(), name.c_str()), 0);
  EXPECT_EQ(platform::send_copy_data(name, 1052, "x", 1, 300), platform::copy_data_result::not_ours);
  EXPECT_EQ(accept(listener, nullptr, nullptr), -1) << "the other program was not even called";
  ASSERT_EQ(unlink(name.c_str()), 0);
  std::ofstream(name) << "a file";
  EXPECT_EQ(platform::send_copy_data(name, 1052, "x", 1, 300), platform::copy_data_result::not_ours);
  close(listener);
}

}  // namespace
