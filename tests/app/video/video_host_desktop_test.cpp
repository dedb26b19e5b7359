// The engine hosted in the main window's video panel: its window keeps the
// panel's size while the main window is resized, and plays started and
// stopped in quick succession never leave two plays or an engine window
// behind.
#include "tests/app/frame/main_frame_fixture.h"

#include <dirent.h>

#include <chrono>

namespace {

using velor_test::qt_eventually;

int thread_count() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (const dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

class VideoHostDesktop : public velor_test::MainFrameFixture {
 protected:
  void SetUp() override { Open(); }
};

TEST_F(VideoHostDesktop, TheEngineWindowKeepsThePanelsSizeWhileTheWindowIsResized) {
  PlayUntilPictureMoves("long.mp4");
  for (const QSize size : {QSize(900, 520), QSize(560, 360), QSize(1200, 700)}) {
    const QSize panel_before = frame_->VideoPanel()->size();
    frame_->resize(size);
    ASSERT_TRUE(qt_eventually([&] { return frame_->VideoPanel()->size() != panel_before; })) << size.width();
    // By the time Qt has laid the panel out, the engine's window has its size.
    const std::vector<xcb_window_t> engine = EngineWindows();
    ASSERT_EQ(engine.size(), 1u);
    EXPECT_EQ(XGeometry(engine[0]).size(), frame_->VideoPanel()->size()) << size.width() << "x" << size.height();
  }
}

TEST_F(VideoHostDesktop, PlaysAndStopsInQuickSuccessionLeaveOnePlayAndNoWindowBehind) {
  // Warm the engine up, so that its lasting threads are counted.
  PlayUntilPictureMoves("long.mp4");
  frame_->StopPlay();
  const int threads = thread_count();

  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(frame_->PlayFile(Clip("long.mp4"))) << i;
    if (i % 4 == 3) {
      ASSERT_TRUE(qt_eventually([&] { return EnginePlaying(); }, 20000)) << i;
    }
    ASSERT_LE(EngineWindows().size(), 1u) << "two plays at once, turn " << i;
    const auto before = std::chrono::steady_clock::now();
    if (i % 2) frame_->StopPlay();  // else the next play stops this one
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3)) << i;
  }
  frame_->StopPlay();
  EXPECT_EQ(CVLPlayCoreModel::instance().GetPlayState(), 0);
  // The stop does not wait: the play's own thread closes its window (a
  // thread that had just come to its set-up makes it first).
  EXPECT_TRUE(qt_eventually([&] { return EngineWindows().empty(); }));
  EXPECT_TRUE(velor_test::eventually([&] { return thread_count() <= threads; }))
      << thread_count() << " threads, " << threads << " before";

  // No stale end of an earlier play stops the next one.
  PlayUntilPictureMoves("long.mp4");
  Settle(300);
  EXPECT_TRUE(EnginePlaying());
}

}  // namespace
