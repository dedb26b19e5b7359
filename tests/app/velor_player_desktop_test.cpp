// The real VelorPlayer, started as a user starts it: it plays the file named
// on its command line in its main window and goes back to the start page at
// the end, a missing file included; the boss key hides and shows it while
// another program's window has the focus; a termination signal ends it the
// orderly way, with its settings saved. One player runs per session: a later
// start hands its file over and ends; the installer's options end at once.
#include "services/autostart.h"
#include "tests/PlayCore/support/zorvi_runner.h"
#include "tests/app/support/player_home.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_service.h"
#include "tests/support/keyboard.h"
#include "tests/support/odd_files.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_client.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

using namespace std::chrono_literals;

class VelorPlayer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    clips_ = new velor_test::Temp_Folder;
    const std::string av = "-f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i sine=frequency=1000 -c:v libx264 -preset ultrafast "
                           "-pix_fmt yuv420p -c:a aac -t ";
    ASSERT_TRUE(zorvi_test::make_clip(*clips_ / "short.mp4", av + "1 -metadata title=short"));
    ASSERT_TRUE(zorvi_test::make_clip(*clips_ / "long.mp4", av + "30 -metadata title=long"));
  }
  static void TearDownTestSuite() { delete clips_; }

  // Each test is its own session: settings, play list, runtime folder (the
  // instance lock), registry; no network.
  std::vector<std::pair<std::string, std::string>> env() const { return home_.env(); }
  std::string config_file() const { return home_.config_file(); }
  uint32_t player_window() { return zorvi_test::find_top_level(x_.c(), "VelorTesmo播放器"); }
  // The engine's video windows: children of the video panel, the window's one child.
  std::vector<xcb_window_t> engine_windows_in(xcb_window_t window) {
    std::vector<xcb_window_t> out;
    for (xcb_window_t panel : children(window))
      for (xcb_window_t w : children(panel)) out.push_back(w);
    return out;
  }
  std::vector<xcb_window_t> children(xcb_window_t w) {
    std::vector<xcb_window_t> out;
    auto* tree = xcb_query_tree_reply(x_.c(), xcb_query_tree(x_.c(), w), nullptr);
    if (!tree) return out;
    const xcb_window_t* c = xcb_query_tree_children(tree);
    out.assign(c, c + xcb_query_tree_children_length(tree));
    std::free(tree);
    return out;
  }

  static inline velor_test::Temp_Folder* clips_ = nullptr;
  velor_test::player_home home_;
  velor_test::x_client x_;
};

TEST_F(VelorPlayer, PlaysTheFileInItsWindowAndStaysUntilTold) {
  for (const std::string& file : {*clips_ / "short.mp4", home_.path("no such file.mp4")}) {
    zorvi_test::zorvi_run run({file}, env(), "", "VelorPlayer");
    uint32_t window = 0;
    ASSERT_TRUE(velor_test::eventually([&] { return (window = player_window()) != 0; }, 30s)) << file;
    if (file.find("short") != std::string::npos) {
      EXPECT_TRUE(velor_test::eventually([&] { return !engine_windows_in(window).empty(); }, 30s)) << "never played";
    }
    EXPECT_TRUE(velor_test::eventually([&] { return engine_windows_in(window).empty(); }, 30s)) << "never ended";
    EXPECT_TRUE(x_.mapped(window)) << "the window stays after the play";
    run.signal(SIGTERM);
    EXPECT_EQ(run.wait_exit(30s), 0) << file;
  }
  EXPECT_NE(config_file().find("\"HotKeyBossValue\": 4417"), std::string::npos) << "settings saved at exit";
}

TEST_F(VelorPlayer, TheBossKeyHidesAndShowsItWhileAnotherWindowHasTheFocus) {
  zorvi_test::zorvi_run run({*clips_ / "long.mp4"}, env(), "", "VelorPlayer");
  uint32_t window = 0;
  ASSERT_TRUE(velor_test::eventually([&] { return (window = player_window()) != 0; }, 30s));

  const xcb_window_t other = x_.create_window(300, 200);
  xcb_set_input_focus(x_.c(), XCB_INPUT_FOCUS_POINTER_ROOT, other, XCB_CURRENT_TIME);
  x_.sync();
  ASSERT_TRUE(velor_test::press_keys("alt+a"));
  EXPECT_TRUE(velor_test::eventually([&] { return !x_.mapped(window); })) << "the boss key hides the player";
  ASSERT_TRUE(velor_test::press_keys("alt+a"));
  EXPECT_TRUE(velor_test::eventually([&] { return x_.mapped(window); })) << "and shows it again";

  run.signal(SIGTERM);
  EXPECT_EQ(run.wait_exit(30s), 0) << "a termination signal ends it the orderly way";
  EXPECT_NE(config_file().find("\"HotKeyBoss\": \"18+65\""), std::string::npos);
}

TEST_F(VelorPlayer, ASecondStartHandsItsFileToTheRunningPlayerAndEnds) {
  zorvi_test::zorvi_run first({"-min"}, env(), "", "VelorPlayer");
  ASSERT_TRUE(velor_test::eventually([&] { return home_.main_windows() == 1; }, 30s)) << "never listened";
  EXPECT_EQ(player_window(), 0u) << "-min starts hidden";

  // A path relative to the second start's folder, which is not the first's.
  zorvi_test::zorvi_run second({"long.mp4"}, env(), clips_->path(), "VelorPlayer");
  EXPECT_EQ(second.wait_exit(30s), 0);

  uint32_t window = 0;
  ASSERT_TRUE(velor_test::eventually([&] { return (window = player_window()) != 0; }, 10s)) << "not brought to front";
  EXPECT_TRUE(velor_test::eventually([&] { return !engine_windows_in(window).empty(); }, 30s)) << "not played";

  // The autostart marker hands nothing over: the play goes on.
  zorvi_test::zorvi_run autorun({"/autorun", "short.mp4"}, env(), clips_->path(), "VelorPlayer");
  EXPECT_EQ(autorun.wait_exit(30s), 0);
  first.signal(SIGTERM);
  EXPECT_EQ(first.wait_exit(30s), 0);
  const std::string list = home_.play_list_file();
  EXPECT_NE(list.find("\"name\": \"" + *clips_ / "long.mp4" + "\""), std::string::npos) << list;
  EXPECT_EQ(list.find("short.mp4"), std::string::npos) << list;
}

TEST_F(VelorPlayer, TwoStartsAtTheSameMomentLeaveOnePlayer) {
  zorvi_test::zorvi_run a({*clips_ / "long.mp4"}, env(), "", "VelorPlayer");
  zorvi_test::zorvi_run b({*clips_ / "short.mp4"}, env(), "", "VelorPlayer");
  // One of them hands over and ends; which one is the race's.
  ASSERT_TRUE(velor_test::eventually([&] { return a.exited() || b.exited(); }, 30s));
  zorvi_test::zorvi_run& ended = a.exited() ? a : b;
  zorvi_test::zorvi_run& runs = a.exited() ? b : a;
  EXPECT_EQ(ended.wait_exit(1s), 0);
  EXPECT_TRUE(velor_test::eventually([&] { return player_window() != 0; }, 30s));
  EXPECT_FALSE(runs.exited());
  EXPECT_EQ(home_.main_windows(), 1u);
  runs.signal(SIGTERM);
  EXPECT_EQ(runs.wait_exit(30s), 0);
  // The file of the one that ended joined the survivor's list.
  const std::string list = home_.play_list_file();
  EXPECT_NE(list.find("long.mp4"), std::string::npos) << list;
  EXPECT_NE(list.find("short.mp4"), std::string::npos) << list;
}

TEST_F(VelorPlayer, ClosingExitsTheOrderlyWayOrHidesToTheTray) {
  {
    zorvi_test::zorvi_run run({*clips_ / "long.mp4"}, env(), "", "VelorPlayer");
    uint32_t window = 0;
    ASSERT_TRUE(velor_test::eventually([&] { return (window = player_window()) != 0; }, 30s));
    x_.close_box(window);
    EXPECT_EQ(run.wait_exit(30s), 0) << "closing exits when HideOnClose is off";
  }
  EXPECT_NE(home_.play_list_file().find("long.mp4"), std::string::npos);
  std::string config = config_file();
  const std::string off = "\"HideOnClose\": false";
  ASSERT_NE(config.find(off), std::string::npos) << config;
  std::ofstream(home_.path("data/vudeduvizi/Config")) << config.replace(config.find(off), off.size(), "\"HideOnClose\": true");

  zorvi_test::zorvi_run run({*clips_ / "long.mp4"}, env(), "", "VelorPlayer");
  uint32_t window = 0;
  ASSERT_TRUE(velor_test::eventually([&] { return (window = player_window()) != 0; }, 30s));
  x_.close_box(window);
  EXPECT_TRUE(velor_test::eventually([&] { return !x_.mapped(window); })) << "hidden";
  EXPECT_FALSE(run.exited());
  // A start without a file brings it back.
  zorvi_test::zorvi_run again({}, env(), "", "VelorPlayer");
  EXPECT_EQ(again.wait_exit(30s), 0);
  EXPECT_TRUE(velor_test::eventually([&] { return x_.mapped(window); })) << "brought back";
  run.signal(SIGTERM);
  EXPECT_EQ(run.wait_exit(30s), 0);
}

// "Config" and "playlist" linked to what is no settings file: nothing of it is
// read or replaced, the window comes up at once, and the orderly exit (which
// saves both) leaves every target as it was.
TEST_F(VelorPlayer, StartsAndEndsWithItsFilesLinkedToAFifoADeviceOrAHugeFile) {
  const std::string folder = home_.path("data/vudeduvizi");
  const struct {
    const char* kind;
    std::function<bool(const std::string& target)> make;
  } rows[] = {
      {"FIFO", [](const std::string& t) { return mkfifo(t.c_str(), 0600) == 0; }},
      {"device node", velor_test::make_zero_device},
      {"100 MB file", [](const std::string& t) { return std::ofstream(t).good() && truncate(t.c_str(), 100 << 20) == 0; }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.kind);
    std::system(("rm -rf '" + folder + "' '" + home_.path("targets") + "' && mkdir -p '" + folder + "' '" +
                 home_.path("targets") + "'").c_str());
    std::vector<std::pair<std::string, struct stat>> targets;
    for (const char* name : {"Config", "playlist"}) {
      const std::string target = home_.path(std::string("targets/") + name);
      if (!r.make(target)) break;
      ASSERT_EQ(symlink(target.c_str(), (folder + "/" + name).c_str()), 0);
      struct stat st {};
      ASSERT_EQ(lstat(target.c_str(), &st), 0);
      targets.emplace_back(target, st);
    }
    if (targets.size() != 2) {
      std::printf("[ SKIPPED  ] %s: cannot be made here\n", r.kind);
      continue;
    }

    const auto started = std::chrono::steady_clock::now();
    zorvi_test::zorvi_run run({}, env(), "", "VelorPlayer");
    ASSERT_TRUE(velor_test::eventually([&] { return player_window() != 0; }, 30s)) << "no window";
    RecordProperty(std::string("window_ms_") + (r.kind[0] == 'F' ? "fifo" : r.kind[0] == 'd' ? "device" : "file"),
                   int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                           .count()));
    // Neither the device's endless zeros nor the huge file were read.
    std::ifstream status("/proc/" + std::to_string(run.pid()) + "/status");
    long peak_kib = 0;
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmHWM:", 0) == 0) peak_kib = std::stol(line.substr(6));
    EXPECT_LT(peak_kib, 400 << 10);
    run.signal(SIGTERM);
    EXPECT_EQ(run.wait_exit(30s), 0);

    for (const auto& [target, before] : targets) {
      struct stat now {};
      ASSERT_EQ(lstat(target.c_str(), &now), 0) << target;
      EXPECT_EQ(now.st_ino, before.st_ino) << target;
      EXPECT_EQ(now.st_mode, before.st_mode) << target;
      EXPECT_EQ(now.st_rdev, before.st_rdev) << target;
      EXPECT_EQ(now.st_size, before.st_size) << target;
      EXPECT_EQ(now.st_mtim.tv_sec, before.st_mtim.tv_sec) << target;
      EXPECT_EQ(now.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << target;
      const std::string link = folder + "/" + target.substr(target.rfind('/') + 1);
      char text[4096] = {};
      EXPECT_EQ(readlink(link.c_str(), text, sizeof text - 1), ssize_t(target.size())) << link << " stays a link";
    }
  }
}

TEST_F(VelorPlayer, InstallerOptionsEndAtOnceWithoutTheDisplay) {
  auto session = env();
  session.emplace_back("DISPLAY", "");  // any use of X would fail
  const std::string mimeapps = home_.path("config/mimeapps.list");
  std::ofstream(mimeapps) << "[Default Applications]\ntext/plain=gedit.desktop\n";
  {
    velor_test::Scoped_Env registry("VELOR_REGISTRY_DIR", home_.path("registry"));
    velor_test::Scoped_Env config("XDG_CONFIG_HOME", home_.path("config"));
    velor_test::Scoped_Env data("XDG_DATA_HOME", home_.path("data"));
    ASSERT_EQ(set_autostart(true), 0);
  }
  const std::string entry = home_.path("config/autostart/VelorTesmo.desktop");
  ASSERT_FALSE(velor_test::player_home::read(entry).empty());

  zorvi_test::zorvi_run install({"FileRelation=.avi;", "-install"}, session, "", "VelorPlayer");
  EXPECT_EQ(install.wait_exit(30s), 0) << install.errors();
  EXPECT_EQ(velor_test::player_home::read(mimeapps),
            "[Default Applications]\ntext/plain=gedit.desktop\nvideo/x-msvideo=VudedUvizi.avi.desktop;\n");

  zorvi_test::zorvi_run uninstall({"-UNINSTALL"}, session, "", "VelorPlayer");
  EXPECT_EQ(uninstall.wait_exit(30s), 0) << uninstall.errors();
  EXPECT_EQ(velor_test::player_home::read(mimeapps), "[Default Applications]\ntext/plain=gedit.desktop\n");
  EXPECT_TRUE(velor_test::player_home::read(entry).empty()) << "autostart entry left";
  EXPECT_EQ(home_.main_windows(), 0u);
}

TEST_F(VelorPlayer, TheExitOffersTheUpgradeOnceADay) {
  velor_test::fake_service services;
  // For 0.9.0.999 up to this version: by number this version is in range,
  // though as text "0.9.0.1070" sorts before "0.9.0.999".
  services.on("GET", "/onlineconfig/lumaro-upgrade",
              {velor_test::fake_reply(200, R"({"strategies": [{"minver": "0.9.0.999", "maxver": "0.9.0.1070",
                  "url": "http://dl.example/", "description": "bmV3"}]})")});
  const auto upgrade_panel = [&] { return zorvi_test::find_top_level(x_.c(), "VLUpgradePanel"); };
  size_t runs = 0;
  const auto run_and_close = [&](bool offered) {
    ++runs;
    zorvi_test::zorvi_run run({}, home_.env(services.host()), "", "VelorPlayer");
    uint32_t window = 0;
    ASSERT_TRUE(velor_test::eventually([&] { return (window = player_window()) != 0; }, 30s));
    // The area lookup follows the upgrade check: the strategies are in.
    ASSERT_TRUE(velor_test::eventually([&] {
      size_t lookups = 0;
      for (const auto& r : services.requests()) lookups += r.path == "/location";
      return lookups == runs;
    }, 30s));
    x_.close_box(window);
    if (offered) {
      uint32_t panel = 0;
      ASSERT_TRUE(velor_test::eventually([&] { return (panel = upgrade_panel()) != 0; }, 30s)) << "no upgrade notice";
      EXPECT_FALSE(run.exited()) << "the exit waits for the notice";
      x_.close_box(panel);
    }
    EXPECT_EQ(run.wait_exit(30s), 0);
  };
  run_and_close(true);
  const std::string today = std::to_string(std::time(nullptr) / 86400);
  EXPECT_NE(config_file().find("\"CurDayTime\": " + today), std::string::npos) << config_file();
  run_and_close(false);  // the same day: no notice holds the exit
}

}  // namespace
