// The real VelorPlayer, started as a user starts it: it plays the file named
// on its command line in its main window and goes back to the start page at
// the end, a missing file included; the boss key hides and shows it while
// another program's window has the focus; a termination signal ends it the
// orderly way, with its settings saved. One player runs per session: a later
// start hands its file over and ends; the installer's options end at once.
// Closing hides it to a real tray host (trayer), whose icon and menu bring
// it back or end it; without a tray it minimises instead, "-min" too (without
// a window manager it stays in view and plays on), and a window first shown
// after a "-min" start comes up where a normal start puts it.
#include "services/autostart.h"
#include "tests/PlayCore/support/zorvi_runner.h"
#include "tests/app/support/player_home.h"
#include "tests/support/desktop_hosts.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_service.h"
#include "tests/support/keyboard.h"
#include "tests/support/odd_files.h"
#include "tests/support/run_command.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_client.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>
#include <utility>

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
    // One colour throughout, with sound.
    for (const auto& [name, colour] : {std::pair{"grey", "0x808080"}, std::pair{"blue", "0x2040d0"}})
      ASSERT_TRUE(zorvi_test::make_clip(*clips_ / (std::string(name) + ".mp4"),
                                        std::string("-f lavfi -i color=c=") + colour +
                                            ":s=160x120:r=25 -f lavfi -i sine=frequency=440 -c:v libx264 "
                                            "-preset ultrafast -pix_fmt yuv420p -c:a aac -t 30"));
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

  // The main window wherever it is: a top level, or inside a window
  // manager's frame; shown or not. 0 when there is none.
  xcb_window_t main_window() {
    const auto titled = [&](xcb_window_t w) {
      return x_.property_text(w, x_.atom("_NET_WM_NAME")) == "VelorTesmo播放器";
    };
    for (xcb_window_t top : x_.children(x_.root())) {
      if (titled(top)) return top;
      for (xcb_window_t inner : x_.children(top))
        if (titled(inner)) return inner;
    }
    return 0;
  }
  // What the window manager made of it (ICCCM WM_STATE): 0 withdrawn (or
  // no manager), 1 normal, 3 minimised.
  uint32_t wm_state(xcb_window_t w) {
    const std::string state = x_.property_text(w, x_.atom("WM_STATE"));
    uint32_t value = 0;
    if (state.size() >= 4) std::memcpy(&value, state.data(), 4);
    return value;
  }
  std::pair<int, int> origin(xcb_window_t w) {
    auto* t = xcb_translate_coordinates_reply(x_.c(), xcb_translate_coordinates(x_.c(), w, x_.root(), 0, 0), nullptr);
    const std::pair<int, int> at = t ? std::make_pair(int{t->dst_x}, int{t->dst_y}) : std::make_pair(-1, -1);
    std::free(t);
    return at;
  }
  static bool click(const std::pair<int, int>& at, int button) {
    return velor_test::run_command({"xdotool", "mousemove", std::to_string(at.first), std::to_string(at.second),
                                    "click", std::to_string(button)})
               .exit_code == 0;
  }
  // The popup menu on the screen (a mapped override-redirect window of the
  // menu type), 0 while none shows.
  xcb_window_t popup_menu() {
    const xcb_atom_t menu_type = x_.atom("_NET_WM_WINDOW_TYPE_POPUP_MENU");
    for (xcb_window_t top : x_.children(x_.root())) {
      auto* a = xcb_get_window_attributes_reply(x_.c(), xcb_get_window_attributes(x_.c(), top), nullptr);
      const bool popup = a && a->override_redirect && a->map_state == XCB_MAP_STATE_VIEWABLE;
      std::free(a);
      const std::string types = x_.property_text(top, x_.atom("_NET_WM_WINDOW_TYPE"));
      for (size_t i = 0; popup && i + 4 <= types.size(); i += 4)
        if (std::memcmp(types.data() + i, &menu_type, 4) == 0) return top;
    }
    return 0;
  }
  // Opens the tray icon's menu with the right button, as a person does, and
  // once it has stayed open long enough to be read, clicks its item `item`
  // (of two). A menu opened within a tenth of a
  // second of the window's hide can close at once (Qt drops its popups when
  // the deactivation it defers after the hide arrives after the menu's own
  // focus); a person then sees it flash and opens it again.
  bool choose_in_tray_menu(xcb_window_t icon, int item) {
    const std::pair<int, int> at = origin(icon);
    xcb_window_t menu = 0;
    for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
      // A menu that flashed may never be seen at all.
      if (!click({at.first + 10, at.second + 10}, 3)) return false;
      if (!velor_test::eventually([&] { return (menu = popup_menu()) != 0; }, 3s)) continue;
      const auto read_until = std::chrono::steady_clock::now() + 250ms;
      while (menu && std::chrono::steady_clock::now() < read_until) {
        std::this_thread::sleep_for(10ms);
        if (popup_menu() != menu) menu = 0;
      }
    }
    if (!menu) return false;
    auto* g = xcb_get_geometry_reply(x_.c(), xcb_get_geometry(x_.c(), menu), nullptr);
    if (!g) return false;
    const std::pair<int, int> target{g->x + g->width / 2, g->y + g->height * (2 * item + 1) / 4};
    std::free(g);
    return click(target, 1) && velor_test::eventually([&] { return popup_menu() == 0; }, 10s);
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

// The start's file begins to play while the window is built: its one play
// (never started again when the window comes up) shows in a video window as
// large as the video panel, which follows the panel when the window is
// resized; a file handed over next replaces it with a play of its own.
TEST_F(VelorPlayer, TheStartsFilePlaysOnceInThePanelAndTheNextFileFollowsIt) {
  zorvi_test::zorvi_run run({*clips_ / "grey.mp4"}, env(), "", "VelorPlayer");
  uint32_t window = 0;
  ASSERT_TRUE(velor_test::eventually([&] { return (window = main_window()) != 0; }, 30s));
  const auto size_of = [&](xcb_window_t w) {
    auto* g = xcb_get_geometry_reply(x_.c(), xcb_get_geometry(x_.c(), w), nullptr);
    const std::pair<int, int> wh = g ? std::make_pair(int{g->width}, int{g->height}) : std::make_pair(-1, -1);
    std::free(g);
    return wh;
  };
  // The engine's window in the panel: the one window, as large as the panel.
  const auto engine_window = [&] {
    const std::vector<xcb_window_t> engine = engine_windows_in(window);
    if (engine.size() != 1) return xcb_window_t{0};
    const xcb_window_t panel = x_.parent_of(engine.front());
    return size_of(engine.front()) == size_of(panel) ? engine.front() : xcb_window_t{0};
  };
  const auto centre = [&] {
    int w = 0, h = 0;
    const std::vector<uint32_t> px = zorvi_test::grab(x_.c(), window, w, h);
    return px.empty() ? 0u : px[static_cast<size_t>(h / 2) * w + w / 2];
  };
  const auto channel = [](uint32_t px, int shift) { return static_cast<int>((px >> shift) & 0xFF); };
  const auto grey = [&](uint32_t px) {
    return std::abs(channel(px, 16) - 128) < 24 && std::abs(channel(px, 8) - 128) < 24 && std::abs(channel(px, 0) - 128) < 24;
  };
  const auto blue = [&](uint32_t px) { return channel(px, 0) > channel(px, 16) + 80; };

  xcb_window_t first = 0;
  ASSERT_TRUE(velor_test::eventually([&] { return (first = engine_window()) != 0; }, 30s))
      << "no video window as large as the panel";
  EXPECT_TRUE(velor_test::eventually([&] { return grey(centre()); }, 30s)) << std::hex << centre();
  std::this_thread::sleep_for(300ms);  // a second play of the file would have replaced the window by now
  EXPECT_EQ(engine_window(), first) << "the start's file was played again";

  const uint32_t size[] = {500, 300};
  xcb_configure_window(x_.c(), window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
  x_.sync();
  EXPECT_TRUE(velor_test::eventually([&] { return engine_window() == first && size_of(window) == std::make_pair(500, 300); }, 10s))
      << "the video window does not follow the panel";
  EXPECT_TRUE(velor_test::eventually([&] { return grey(centre()); }, 10s)) << std::hex << centre();

  zorvi_test::zorvi_run second({*clips_ / "blue.mp4"}, env(), "", "VelorPlayer");
  EXPECT_EQ(second.wait_exit(30s), 0);
  xcb_window_t next = 0;
  EXPECT_TRUE(velor_test::eventually([&] { return (next = engine_window()) != 0 && next != first && blue(centre()); }, 30s))
      << std::hex << centre();
  run.signal(SIGTERM);
  EXPECT_EQ(run.wait_exit(30s), 0);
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
  velor_test::tray_host tray;  // "-min" hides to it
  ASSERT_TRUE(tray.ready());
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

// A player that crashed (an abort while it plays, its crash report written)
// leaves nothing that holds the next start: that start shows its window and
// plays, and hands over to nobody.
TEST_F(VelorPlayer, AStartAfterACrashShowsItsWindow) {
  {
    zorvi_test::zorvi_run run({*clips_ / "long.mp4"}, env(), "", "VelorPlayer");
    uint32_t window = 0;
    ASSERT_TRUE(velor_test::eventually([&] { return (window = player_window()) != 0; }, 30s));
    ASSERT_TRUE(velor_test::eventually([&] { return !engine_windows_in(window).empty(); }, 30s));
    run.signal(SIGABRT);
    EXPECT_EQ(run.wait_exit(30s), 128 + SIGABRT);
  }
  zorvi_test::zorvi_run again({*clips_ / "short.mp4"}, env(), "", "VelorPlayer");
  uint32_t window = 0;
  ASSERT_TRUE(velor_test::eventually([&] { return (window = player_window()) != 0 || again.exited(); }, 30s));
  EXPECT_FALSE(again.exited()) << again.errors();
  EXPECT_TRUE(velor_test::eventually([&] { return !engine_windows_in(window).empty(); }, 30s)) << "not played";
  again.signal(SIGTERM);
  EXPECT_EQ(again.wait_exit(30s), 0);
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

  velor_test::tray_host tray;
  ASSERT_TRUE(tray.ready());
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

TEST_F(VelorPlayer, WithATrayClosingHidesAndTheTrayBringsItBackOrEndsIt) {
  velor_test::window_manager wm;
  ASSERT_TRUE(wm.ready());
  velor_test::tray_host tray;
  ASSERT_TRUE(tray.ready());
  home_.set_config(R"({"HideOnClose": true})");
  zorvi_test::zorvi_run run({*clips_ / "long.mp4"}, env(), "", "VelorPlayer");
  xcb_window_t window = 0, icon = 0;
  ASSERT_TRUE(velor_test::eventually([&] { return (window = main_window()) != 0 && wm_state(window) == 1; }, 30s));
  ASSERT_TRUE(velor_test::eventually([&] { return (icon = tray.icon_of("VelorPlayer")) != 0; }, 30s))
      << "no icon in the tray";
  // Back by the menu's 显示主窗口, then by a click on the icon.
  for (const bool by_menu : {true, false}) {
    SCOPED_TRACE(by_menu);
    x_.close_box(window);
    // Hidden: withdrawn (a minimised window would stay iconic, 3).
    ASSERT_TRUE(velor_test::eventually([&] { return !x_.mapped(window) && wm_state(window) == 0; }))
        << wm_state(window);
    if (by_menu)
      ASSERT_TRUE(choose_in_tray_menu(icon, 0));
    else
      ASSERT_TRUE(click(std::make_pair(origin(icon).first + 10, origin(icon).second + 10), 1));
    EXPECT_TRUE(velor_test::eventually([&] { return x_.mapped(window) && wm_state(window) == 1; })) << "not back";
  }
  EXPECT_EQ(main_window(), window) << "the same window";
  ASSERT_TRUE(choose_in_tray_menu(icon, 1));  // 退出
  EXPECT_EQ(run.wait_exit(30s), 0);
}

TEST_F(VelorPlayer, WithoutATrayClosingAndMinStartMinimiseInstead) {
  home_.set_config(R"({"HideOnClose": true})");
  for (const bool managed : {true, false}) {
    SCOPED_TRACE(managed);
    std::unique_ptr<velor_test::window_manager> wm;
    if (managed) {
      wm = std::make_unique<velor_test::window_manager>();
      ASSERT_TRUE(wm->ready());
    }
    // Minimised: kept by the window manager; without one nothing can
    // minimise it, and it shows.
    const auto minimised = [&](xcb_window_t w) { return managed ? wm_state(w) == 3 : x_.mapped(w); };
    zorvi_test::zorvi_run run({"-min"}, env(), "", "VelorPlayer");
    xcb_window_t window = 0;
    ASSERT_TRUE(velor_test::eventually([&] { return (window = main_window()) != 0 && minimised(window); }, 30s));
    zorvi_test::zorvi_run again({*clips_ / "long.mp4"}, env(), "", "VelorPlayer");
    EXPECT_EQ(again.wait_exit(30s), 0);
    EXPECT_TRUE(velor_test::eventually([&] { return x_.mapped(window) && (!managed || wm_state(window) == 1); }))
        << "a later start brings it back";
    ASSERT_TRUE(velor_test::eventually([&] { return !engine_windows_in(window).empty(); }, 30s)) << "not played";
    x_.close_box(window);
    EXPECT_TRUE(velor_test::eventually([&] { return minimised(window); }));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(minimised(window));
    EXPECT_FALSE(run.exited());
    // Minimised, the play stops (PauseOnClose is off); a window that stays
    // in view plays on.
    if (managed) {
      EXPECT_TRUE(velor_test::eventually([&] { return engine_windows_in(window).empty(); }, 10s)) << "plays on";
    } else {
      EXPECT_FALSE(engine_windows_in(window).empty()) << "stopped";
      int w = 0, h = 0;
      const std::vector<uint32_t> before = zorvi_test::grab(x_.c(), window, w, h);
      EXPECT_TRUE(velor_test::eventually([&] { return zorvi_test::grab(x_.c(), window, w, h) != before; }, 10s))
          << "the picture stands still";
    }
    run.signal(SIGTERM);
    EXPECT_EQ(run.wait_exit(30s), 0);
  }
}

TEST_F(VelorPlayer, AWindowFirstShownAfterAMinStartComesUpWhereANormalStartPutsIt) {
  velor_test::tray_host tray;  // "-min" hides to it
  ASSERT_TRUE(tray.ready());
  std::pair<int, int> normal, later;
  {
    zorvi_test::zorvi_run run({}, env(), "", "VelorPlayer");
    xcb_window_t window = 0;
    ASSERT_TRUE(velor_test::eventually([&] { return (window = player_window()) != 0; }, 30s));
    normal = origin(window);
    run.signal(SIGTERM);
    ASSERT_EQ(run.wait_exit(30s), 0);
  }
  zorvi_test::zorvi_run run({"-min"}, env(), "", "VelorPlayer");
  ASSERT_TRUE(velor_test::eventually([&] { return home_.main_windows() == 1; }, 30s));
  EXPECT_EQ(player_window(), 0u);
  zorvi_test::zorvi_run again({}, env(), "", "VelorPlayer");
  EXPECT_EQ(again.wait_exit(30s), 0);
  xcb_window_t window = 0;
  ASSERT_TRUE(velor_test::eventually([&] { return (window = player_window()) != 0; }, 30s));
  later = origin(window);
  EXPECT_EQ(later, normal) << later.first << "," << later.second;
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

// An association that cannot be made (the registry store cannot be written:
// a configuration folder that is full or cannot be written to; the desktop's
// mimeapps.list cannot be read) ends the installer's start with 1 and the
// reason, where it ended with 0 and the reason in the log alone.
TEST_F(VelorPlayer, AnAssociationThatCannotBeMadeEndsWithItsReason) {
  std::ofstream(home_.path("blocked")) << "a file where a folder belongs";
  const struct {
    const char* what;
    std::pair<std::string, std::string> setting;  // added to the session
    std::function<bool()> make;
    rlim_t file_size;  // the largest file the start may write; 0: no limit
    std::string said;
  } rows[] = {
      {"the registry folder cannot be made", {"VELOR_REGISTRY_DIR", home_.path("blocked/registry")},
       [] { return true; }, 0, "could not be written: access denied"},
      {"the disk is full", {}, [] { return true; }, 1, "could not be written: the disk is full"},
      {"mimeapps.list cannot be read", {},
       [&] { return mkdir(home_.path("config/mimeapps.list").c_str(), 0700) == 0; }, 0,
       "mimeapps.list could not be read: it is not a regular file"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(r.make());
    auto session = env();
    session.emplace_back("DISPLAY", "");
    if (!r.setting.first.empty()) session.push_back(r.setting);
    const auto run = [&] {
      zorvi_test::zorvi_run install({"FileRelation=.mkv;", "-install"}, session, "", "VelorPlayer");
      const int code = install.wait_exit(30s);
      return std::make_pair(code, install.errors());
    };
    const auto [code, said] = r.file_size ? velor_test::with_file_size_limit(r.file_size, run) : run();
    EXPECT_EQ(code, 1) << said;
    EXPECT_NE(said.find("FileRelation=.mkv: not associated: "), std::string::npos) << said;
    EXPECT_NE(said.find(r.said), std::string::npos) << said;
    std::system(("rm -rf '" + home_.path("config/mimeapps.list") + "'").c_str());
  }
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
