// The real VelorPlayer, started as a user starts it: it plays the file named
// on its command line in its main window and goes back to the start page at
// the end, a missing file included; the boss key hides and shows it while
// another program's window has the focus; a termination signal ends it the
// orderly way, with its settings saved.
#include "tests/PlayCore/support/zorvi_runner.h"
#include "tests/support/eventually.h"
#include "tests/support/keyboard.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_client.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>

namespace {

using namespace std::chrono_literals;

class VelorPlayer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    clips_ = new velor_test::Temp_Folder;
    const std::string av = "-f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i sine=frequency=1000 -c:v libx264 "
                           "-pix_fmt yuv420p -c:a aac -t ";
    ASSERT_TRUE(zorvi_test::make_clip(*clips_ / "short.mp4", av + "1 -metadata title=short"));
    ASSERT_TRUE(zorvi_test::make_clip(*clips_ / "long.mp4", av + "30 -metadata title=long"));
  }
  static void TearDownTestSuite() { delete clips_; }

  std::vector<std::pair<std::string, std::string>> env() const {
    return {{"XDG_DATA_HOME", dir_ / "data"},
            {"XDG_CONFIG_HOME", dir_ / "config"},
            {"VELOR_REGISTRY_DIR", dir_ / "registry"},
            {"VELOR_AUDIO_SINK", "null"},
            // No network: the report thread's services are a closed local port.
            {"VELOR_STATISTICS_HOST", "127.0.0.1:9"},
            {"VELOR_AREA_HOST", "127.0.0.1:9"},
            {"VELOR_UPGRADE_HOST", "127.0.0.1:9"}};
  }
  std::string config_file() const {
    std::ifstream in(dir_ / "data/vudeduvizi/Config");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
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
  velor_test::Temp_Folder dir_;
  velor_test::x_client x_;
};

TEST_F(VelorPlayer, PlaysTheFileInItsWindowAndStaysUntilTold) {
  for (const std::string& file : {*clips_ / "short.mp4", dir_ / "no such file.mp4"}) {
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

}  // namespace
