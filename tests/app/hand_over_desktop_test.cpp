// A later start hands its command line to the running VelorPlayer, both real
// processes, which reads it by a first start's rules: the path arrives whole
// and exactly whatever the name (quotes, far over a Windows path's length,
// bytes that are not UTF-8, which the first start's own command line keeps
// too) and plays; the later start ends with 0 only when a window took it to
// play, else says why and ends with 1 (nothing to open, no window, a window
// that does not answer, a lock another process holds, a name in the windows'
// folder that is not a socket of ours); a window out of descriptors waits
// instead of spinning; a play stuck on a FIFO does not hold the window.
#include "app/media/file_names.h"
#include "platform/instance/named_mutex.h"
#include "tests/PlayCore/support/zorvi_runner.h"
#include "tests/app/support/player_home.h"
#include "tests/support/eventually.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scoped_runtime_folder.h"
#include "tests/support/stuck_open.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unix_listener.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <sys/resource.h>
#include <sys/socket.h>

namespace {

using namespace std::chrono_literals;

struct row {
  std::string name;  // its bytes
  bool error;
  bool operator==(const row& o) const { return name == o.name && error == o.error; }
};

class HandOver : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    clips_ = new velor_test::Temp_Folder;
    const std::string av = "-f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i sine=frequency=1000 -c:v libx264 "
                           "-preset ultrafast -pix_fmt yuv420p -c:a aac -t ";
    ASSERT_TRUE(zorvi_test::make_clip(*clips_ / "short.mp4", av + "1"));
    ASSERT_TRUE(zorvi_test::make_clip(*clips_ / "long.mp4", av + "30"));
  }
  static void TearDownTestSuite() { delete clips_; }

  // The running player, hidden until something is handed to it.
  std::unique_ptr<zorvi_test::zorvi_run> StartFirst(const std::vector<std::string>& args = {"-min"}) {
    auto first = std::make_unique<zorvi_test::zorvi_run>(args, home_.env(), "", "VelorPlayer");
    EXPECT_TRUE(velor_test::eventually([&] { return home_.main_windows() == 1; }, 30s)) << "never listened";
    return first;
  }
  // A later start with these arguments, in `cwd` when given: its exit code
  // and what it said.
  std::pair<int, std::string> HandOverArgs(const std::vector<std::string>& args, const std::string& cwd = "") {
    zorvi_test::zorvi_run later(args, home_.env(), cwd, "VelorPlayer");
    const int code = later.wait_exit(30s);
    return {code, later.errors()};
  }
  // A copy of the short clip under `name` in the test's folder.
  std::string Copy(const std::string& name) {
    const std::string path = home_.path(name);
    std::filesystem::copy_file(*clips_ / "short.mp4", path);
    return path;
  }
  // A play's video render thread runs in the player.
  static bool Playing(const zorvi_test::zorvi_run& player, int plays = 1) {
    return velor_test::count_threads(player.pid(), "vrender") == plays;
  }
  // The play list the player saved at exit.
  std::vector<row> SavedRows() {
    std::vector<row> rows;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(home_.play_list_file()));
    for (const QJsonValue& v : doc.object().value("list").toArray())
      rows.push_back({velor::PathToBytes(v.toObject().value("name").toString()), v.toObject().value("Error").toBool()});
    return rows;
  }
  static double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip;
    double user = 0, system = 0;
    fields >> user >> system;
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }

  static inline velor_test::Temp_Folder* clips_ = nullptr;
  velor_test::player_home home_;
};

TEST_F(HandOver, AnyNameArrivesWholeAndPlays) {
  // Decoys the old reading of the line took instead: the name cut at its
  // quote, and the folder a cut long path ends in.
  Copy("clip");
  const std::string quoted = Copy("clip\".mp4");
  std::string deep = home_.path("");
  for (int level = 0; level < 5; ++level) {
    deep += std::string(200, char('a' + level)) + "/";
    std::filesystem::create_directory(deep);
  }
  const std::string long_path = Copy(deep.substr(home_.path("").size()) + "far.mp4");
  ASSERT_GT(long_path.size(), 1000u);
  const std::string gbk = Copy("\xB2\xE2\xCA\xD4.mp4");

  // The first start plays a name that is not UTF-8 from its own command line.
  const std::string at_start = Copy("\xC6\xAC \xB2\xE2.mp4");
  const auto first = StartFirst({at_start});
  EXPECT_TRUE(velor_test::eventually([&] { return Playing(*first); }, 30s)) << "the first start's file never played";
  EXPECT_TRUE(velor_test::eventually([&] { return Playing(*first, 0); }, 30s));
  for (const std::string& path : {quoted, long_path, gbk}) {
    const auto [code, said] = HandOverArgs({path});
    EXPECT_EQ(code, 0) << said;
    EXPECT_TRUE(velor_test::eventually([&] { return Playing(*first); }, 30s)) << path << " never played";
    EXPECT_TRUE(velor_test::eventually([&] { return Playing(*first, 0); }, 30s)) << path << " never ended";
  }
  first->signal(SIGTERM);
  EXPECT_EQ(first->wait_exit(30s), 0);
  EXPECT_EQ(SavedRows(), (std::vector<row>{{at_start, false}, {quoted, false}, {long_path, false}, {gbk, false}}));
}

TEST_F(HandOver, ALaterStartNoWindowTookEndsWithItsReason) {
  const std::string clip = Copy("a.mp4");
  {
    // The instance lock is held, by a process that is no player (this test),
    // and no window ever listens: the later start says who holds it.
    velor_test::Scoped_Runtime_Folder runtime(home_.path("runtime"));
    platform::named_mutex lock("Cnvjuaue_Alddb_Bejias_0897-27-36");
    ASSERT_FALSE(lock.already_exists());
    const auto [code, said] = HandOverArgs({clip});
    EXPECT_EQ(code, 1);
    EXPECT_NE(said.find("is held by process " + std::to_string(getpid())), std::string::npos) << said;
    EXPECT_NE(said.find("which is not a player of this user"), std::string::npos) << said;
  }

  const auto first = StartFirst();
  // A window that does not answer: the later start gives up, and the window,
  // answering at last, does not carry out what was given up.
  first->signal(SIGSTOP);
  {
    const auto [code, said] = HandOverArgs({clip});
    EXPECT_EQ(code, 1);
    EXPECT_NE(said.find("did not answer"), std::string::npos) << said;
  }
  first->signal(SIGCONT);
  EXPECT_EQ(HandOverArgs({}).first, 0) << "it answers again";

  // Its socket's name replaced by a link to another program's socket: that
  // program is never called, and no window of ours is found.
  const std::string folder = home_.path("runtime/velor-windows");
  const std::string name = folder + "/" + std::filesystem::directory_iterator(folder)->path().filename().string();
  const std::string other = home_.path("other.sock");
  const int listener = velor_test::listen_at(other);
  ASSERT_GE(listener, 0);
  ASSERT_EQ(unlink(name.c_str()), 0);
  ASSERT_EQ(symlink(other.c_str(), name.c_str()), 0);
  {
    const auto [code, said] = HandOverArgs({clip});
    EXPECT_EQ(code, 1) << said;
    EXPECT_EQ(accept(listener, nullptr, nullptr), -1) << "the other program was called";
  }
  close(listener);
  first->signal(SIGTERM);
  EXPECT_EQ(first->wait_exit(30s), 0);
  EXPECT_TRUE(SavedRows().empty()) << home_.play_list_file();
}

// Out of descriptors, accepting fails while the connection waits: the window
// waits a moment before it tries again, and takes the next start once it can.
TEST_F(HandOver, AWindowOutOfDescriptorsWaitsInsteadOfSpinning) {
  const std::string clip = Copy("a.mp4");
  const auto first = StartFirst();
  ASSERT_EQ(HandOverArgs({}).first, 0) << "the window is up, and the player done starting";
  const pid_t pid = first->pid();
  // A new descriptor takes the lowest free number: the limit goes there. (Not
  // lower: the event loop's poll fails when it watches more descriptors than
  // the limit.) A descriptor open only for a moment, such as the last start's
  // connection, would free a lower number after the reading: the limit holds
  // once the open descriptors stay the same for a while under it.
  const auto open_files = [pid] {
    std::set<int> files;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
      files.insert(std::stoi(fd.path().filename().string()));
    return files;
  };
  rlimit old {};
  ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, nullptr, &old), 0);
  for (std::set<int> before;;) {
    const std::set<int> now = open_files();
    if (now == before) break;
    before = now;
    rlim_t lowest_free = 0;
    while (now.count(static_cast<int>(lowest_free))) ++lowest_free;
    const rlimit tight {lowest_free, old.rlim_max};
    ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, &tight, nullptr), 0);
    std::this_thread::sleep_for(500ms);
  }

  const double cpu_before = CpuSeconds(pid);
  const auto [code, said] = HandOverArgs({clip});
  const double cpu_spent = CpuSeconds(pid) - cpu_before;
  EXPECT_EQ(code, 1) << said;
  EXPECT_LT(cpu_spent, 0.5) << "the window spun on its failing accept for the hand-over's 1.5 s";

  ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, &old, nullptr), 0);
  const auto [again, said_again] = HandOverArgs({clip});
  EXPECT_EQ(again, 0) << said_again;
  EXPECT_TRUE(velor_test::eventually([&] { return Playing(*first); }, 30s));
  first->signal(SIGTERM);
  EXPECT_EQ(first->wait_exit(30s), 0);
  EXPECT_EQ(SavedRows(), (std::vector<row>{{clip, false}})) << "once, from the start it answered";
}

// A play stuck on a FIFO nobody writes to: the next file handed over plays,
// and the window answers the start after it at once.
TEST_F(HandOver, AStuckPlayDoesNotHoldTheWindow) {
  const std::string next = Copy("next.mp4");
  velor_test::writerless_fifo fifo(home_.path("stuck.mp4"));
  const auto first = StartFirst({fifo.path()});
  ASSERT_TRUE(velor_test::eventually([&] { return velor_test::thread_waits_in_open(first->pid(), "demuxer"); }, 30s));
  const auto [code, said] = HandOverArgs({*clips_ / "long.mp4"});
  EXPECT_EQ(code, 0) << said;
  const auto [code_next, said_next] = HandOverArgs({next});
  EXPECT_EQ(code_next, 0) << "the window was held: " << said_next;
  // The stuck play is still there, left behind; the file handed over last plays.
  EXPECT_TRUE(velor_test::eventually([&] { return Playing(*first, 2); }, 30s));
  first->signal(SIGTERM);
  EXPECT_EQ(first->wait_exit(30s), 0);
}

// A later start's command line is read by the rules of a first start's: the
// last existing path is opened, options and names of nothing are passed
// over, "-min" opens nothing, a relative path is cleaned as a first start
// cleans it, and a folder's media files (upper-case extensions too) join the
// list and the first plays, at a first start as at a hand-over. The later
// start ends with 0 only when the window took something to play (or was
// asked for nothing), else with 1 and the reason.
TEST_F(HandOver, ALaterStartIsReadAsAFirstStartAndEndsByWhatTheWindowDid) {
  std::filesystem::create_directories(home_.path("camera"));
  std::filesystem::create_directories(home_.path("m/sub"));
  std::filesystem::create_directories(home_.path("other"));
  std::filesystem::create_directories(home_.path("empty"));
  const std::string camera_b = Copy("camera/b.mp4"), camera_upper = Copy("camera/CAMERA_0001.MP4");
  std::ofstream(home_.path("camera/notes.txt")) << "not media";
  const std::string a = Copy("a.mp4"), b = Copy("b.mp4"), c = Copy("c.mp4"), one = Copy("one.mp4"),
                    two = Copy("two.mp4"), x = Copy("m/sub/x.mp4");
  const std::string missing = home_.path("missing.mp4");

  // A first start with a folder.
  const auto first = StartFirst({home_.path("camera")});
  EXPECT_TRUE(velor_test::eventually([&] { return Playing(*first); }, 30s)) << "the folder's first file never played";
  EXPECT_TRUE(velor_test::eventually([&] { return Playing(*first, 0); }, 30s));

  const struct {
    std::vector<std::string> args;
    std::string cwd;
    int code;
    std::string said;  // a part of what it says
  } cases[] = {
      {{"-min", a}, "", 1, "nothing to open: with -min"},
      {{"FileRelation=.qqq;", b}, "", 0, ""},
      {{missing, c}, "", 0, ""},
      {{one, two}, "", 0, ""},
      {{missing}, "", 1, "nothing to open: " + missing + ": no such file or folder"},
      {{"../m/sub/x.mp4"}, home_.path("other"), 0, ""},
      {{x}, "", 0, ""},  // the same file: no second row
      {{home_.path("empty")}, "", 1, "holds no media files"},
      {{}, "", 0, ""},
  };
  for (const auto& c : cases) {
    const auto [code, said] = HandOverArgs(c.args, c.cwd);
    const std::string what = c.args.empty() ? "no arguments" : c.args.back();
    EXPECT_EQ(code, c.code) << what << ": " << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << what << ": " << said;
    if (c.code != 0 || c.args.empty()) continue;
    EXPECT_TRUE(velor_test::eventually([&] { return Playing(*first); }, 30s)) << what << " never played";
    EXPECT_TRUE(velor_test::eventually([&] { return Playing(*first, 0); }, 30s)) << what << " never ended";
  }
  first->signal(SIGTERM);
  EXPECT_EQ(first->wait_exit(30s), 0);
  EXPECT_EQ(SavedRows(), (std::vector<row>{{camera_b, false}, {camera_upper, false}, {b, false}, {c, false},
                                           {two, false}, {x, false}}));
}

}  // namespace
