// The player's window on a real display: the engine's picture plays inside
// the video panel and its window keeps the panel's size, the end of the play
// arrives through the Qt event loop with its serial, and stops at any moment
// leave neither a play nor an engine window behind.
#include "app/messages/window_message_event.h"
#include "app/player/player_window.h"
#include "app/video/video_play_panel.h"
#include "PlayCore/play_core_model.h"
#include "tests/PlayCore/support/zorvi_runner.h"
#include "tests/app/support/qt_app.h"
#include "tests/support/eventually.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_client.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <vector>

namespace {

using namespace std::chrono_literals;
using velor_test::eventually;

// Runs the Qt event loop while waiting.
bool qt_eventually(const std::function<bool()>& condition, std::chrono::milliseconds deadline = 20s) {
  return eventually(
      [&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return condition();
      },
      deadline);
}

int thread_count() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (const dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

// Every WM_PLAY_FINISHED that reaches the window, stale ones included.
class finished_spy : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == velor::WindowMessageEvent::EventType()) {
      const auto* m = static_cast<const velor::WindowMessageEvent*>(e);
      if (m->id() == WM_PLAY_FINISHED) serials.push_back(static_cast<uint32_t>(m->lparam()));
    }
    return false;
  }
  std::vector<uint32_t> serials;
};

class PlayerWindowDesktop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    velor_test::qt_widget_app();
    clips_ = new velor_test::Temp_Folder;
    const std::string av = "-f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i sine=frequency=1000 -c:v libx264 "
                           "-pix_fmt yuv420p -c:a aac -t ";
    ASSERT_TRUE(zorvi_test::make_clip(*clips_ / "short.mp4", av + "2 -metadata title=short"));
    ASSERT_TRUE(zorvi_test::make_clip(*clips_ / "long.mp4", av + "30 -metadata title=long"));
  }
  static void TearDownTestSuite() { delete clips_; }

  void SetUp() override {
    window_.show();
    ASSERT_TRUE(window_.Open());
    window_.installEventFilter(&spy_);
    ASSERT_TRUE(qt_eventually([&] { return x_.mapped(static_cast<xcb_window_t>(window_.winId())); }));
  }
  void TearDown() override { window_.Stop(); }

  static std::wstring clip(const char* name) {
    const std::string path = *clips_ / name;
    return std::wstring(path.begin(), path.end());
  }
  // The engine's windows inside the panel.
  std::vector<xcb_window_t> engine_windows() {
    std::vector<xcb_window_t> out;
    auto* tree = xcb_query_tree_reply(x_.c(), xcb_query_tree(x_.c(), panel()), nullptr);
    if (!tree) return out;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    out.assign(children, children + xcb_query_tree_children_length(tree));
    std::free(tree);
    return out;
  }
  QSize x_size(xcb_window_t w) {
    auto* g = xcb_get_geometry_reply(x_.c(), xcb_get_geometry(x_.c(), w), nullptr);
    const QSize size = g ? QSize(g->width, g->height) : QSize();
    std::free(g);
    return size;
  }
  std::vector<uint32_t> panel_pixels() {
    int w = 0, h = 0;
    return zorvi_test::grab(x_.c(), panel(), w, h);
  }
  xcb_window_t panel() { return static_cast<xcb_window_t>(window_.panel()->winId()); }
  bool playing() {
    const std::vector<xcb_window_t> w = engine_windows();
    return w.size() == 1 && x_.mapped(w[0]);
  }

  static inline velor_test::Temp_Folder* clips_ = nullptr;
  velor_test::Temp_Folder dir_;
  velor_test::Scoped_Env data_{"XDG_DATA_HOME", dir_.path()};
  velor_test::Scoped_Env sink_{"VELOR_AUDIO_SINK", "null"};
  velor_test::x_client x_;
  std::vector<int> codes_;
  velor::PlayerWindow window_{[this](int code) { codes_.push_back(code); }};
  finished_spy spy_;
};

TEST_F(PlayerWindowDesktop, PlaysInsideThePanelFollowsItsSizeAndEnds) {
  ASSERT_TRUE(window_.Play(clip("short.mp4")));
  ASSERT_TRUE(qt_eventually([&] { return playing(); }));
  EXPECT_EQ(x_size(engine_windows()[0]), window_.panel()->size());

  // The moving test picture, read back from the panel.
  std::vector<uint32_t> first;
  ASSERT_TRUE(qt_eventually([&] {
    first = panel_pixels();
    return std::count(first.begin(), first.end(), first.empty() ? 0 : first[0]) < static_cast<long>(first.size()) / 2;
  })) << "no picture in the panel";
  EXPECT_TRUE(qt_eventually([&] { return panel_pixels() != first; })) << "the picture does not move";

  // The engine's window has the panel's new size by the time Qt has laid the panel out.
  for (const QSize size : {QSize(900, 500), QSize(500, 300), QSize(1200, 700)}) {
    const auto asked = std::chrono::steady_clock::now();
    window_.resize(size);
    ASSERT_TRUE(qt_eventually([&] { return window_.panel()->size() == size; }));
    const std::vector<xcb_window_t> engine = engine_windows();
    ASSERT_EQ(engine.size(), 1u);
    EXPECT_EQ(x_size(engine[0]), size);
    std::printf("panel %dx%d: the engine window followed after %lld ms\n", size.width(), size.height(),
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - asked)
                                           .count()));
  }

  ASSERT_TRUE(qt_eventually([&] { return !codes_.empty(); }, 60s));
  EXPECT_EQ(codes_, std::vector<int>{0});
  EXPECT_EQ(spy_.serials, std::vector<uint32_t>{CVLPlayCoreModel::instance().PlaySerial()});
  EXPECT_TRUE(engine_windows().empty()) << "the engine's window went with the play";
}

TEST_F(PlayerWindowDesktop, StopsAtAnyMomentWithoutAStaleEnd) {
  // Warm the engine up, so that its lasting threads are counted.
  ASSERT_TRUE(window_.Play(clip("long.mp4")));
  ASSERT_TRUE(qt_eventually([&] { return playing(); }));
  window_.Stop();
  const int threads = thread_count();

  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(window_.Play(clip("long.mp4")));
    if (i % 4 == 3) {
      ASSERT_TRUE(qt_eventually([&] { return playing(); })) << i;
    }
    ASSERT_LE(engine_windows().size(), 1u) << "two plays at once, turn " << i;
    const auto before = std::chrono::steady_clock::now();
    if (i % 2) window_.Stop();  // else the next Play stops it
    EXPECT_LT(std::chrono::steady_clock::now() - before, 3s) << i;
  }
  window_.Stop();
  EXPECT_TRUE(engine_windows().empty());
  EXPECT_TRUE(eventually([&] { return thread_count() <= threads; })) << thread_count() << " threads, " << threads
                                                                      << " before";
  // A stop posts nothing; the next play's end is the only one to arrive.
  ASSERT_TRUE(window_.Play(clip("short.mp4")));
  ASSERT_TRUE(qt_eventually([&] { return !codes_.empty(); }, 60s));
  QCoreApplication::processEvents();
  EXPECT_EQ(codes_, std::vector<int>{0});
  EXPECT_EQ(spy_.serials, std::vector<uint32_t>{CVLPlayCoreModel::instance().PlaySerial()});
}

}  // namespace
