// The main window under a real window manager (openbox): the manager moves
// and resizes it from the window's own drag and border (a drag by the picture
// never pauses), puts it in full screen without a frame and back, keeps it
// on top on request; the floating layer, a child of the window, stays over
// the video through all of it. Stay on top, hidden and shown, then a play,
// with and without the manager: the windows stay the same.
#include "platform/window/desktop.h"
#include "tests/app/frame/main_frame_fixture.h"

#include <QApplication>
#include <QMenu>

#include <algorithm>

namespace {

using velor_test::qt_eventually;

class MainFrameUnderWindowManager : public velor_test::MainFrameFixture {
 protected:
  void SetUp() override { Open(true); }

  // The layer lies above the video panel among the window's own children.
  bool LayerOverVideo() {
    auto* tree = xcb_query_tree_reply(x_.c(), xcb_query_tree(x_.c(), Native(frame_.get())), nullptr);
    int layer_at = -1, video_at = -1;
    for (int i = 0; tree && i < xcb_query_tree_children_length(tree); ++i) {
      const xcb_window_t w = xcb_query_tree_children(tree)[i];
      if (w == Native(layer())) layer_at = i;
      if (w == Native(frame_->VideoPanel())) video_at = i;
    }
    std::free(tree);
    return video_at >= 0 && layer_at > video_at;
  }
};

TEST_F(MainFrameUnderWindowManager, MovedAndResizedByTheManager) {
  ASSERT_TRUE(platform::window_manager_running());
  // Placed by the manager, the window knows where it is (menus open there).
  EXPECT_TRUE(qt_eventually([&] { return frame_->geometry() == XGeometry(Native(frame_.get())); }));
  frame_->move(100, 100);
  ASSERT_TRUE(qt_eventually([&] { return frame_->geometry().topLeft() == QPoint(100, 100); }));
  ASSERT_TRUE(Drag(QPoint(200, 250), QPoint(260, 290)));
  EXPECT_TRUE(qt_eventually([&] { return frame_->geometry() == QRect(160, 140, 680, 380); }))
      << frame_->geometry().x() << "," << frame_->geometry().y();
  EXPECT_TRUE(qt_eventually([&] { return XGeometry(Native(layer())) == QRect(161, 141, 678, 378); }));

  const QPoint corner = Global(QPoint(678, 378));
  ASSERT_TRUE(Drag(corner, corner + QPoint(60, 40)));
  EXPECT_TRUE(qt_eventually([&] { return frame_->size() == QSize(740, 420); }))
      << frame_->width() << "x" << frame_->height();
  EXPECT_TRUE(qt_eventually([&] { return XGeometry(Native(layer())) == frame_->geometry().adjusted(1, 1, -1, -1); }));
}

TEST_F(MainFrameUnderWindowManager, FullScreenByDoubleClickAndBack) {
  PlayUntilPictureMoves("long.mp4");
  const QRect normal = XGeometry(Native(frame_.get()));
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  ASSERT_TRUE(velor_test::click_at(Centre() + QPoint(-150, 40), 2));
  ASSERT_TRUE(qt_eventually([&] { return frame_->isFullScreen() && frame_->geometry() == screen; }));
  EXPECT_TRUE(HasState(Native(frame_.get()), "_NET_WM_STATE_FULLSCREEN"));
  // No frame: the video and the layer reach the screen's edges.
  EXPECT_TRUE(qt_eventually([&] {
    return XGeometry(Native(layer())) == screen && XGeometry(Native(frame_->VideoPanel())) == screen &&
           XGeometry(EngineWindows()[0]) == screen;
  }));
  EXPECT_TRUE(LayerOverVideo());

  ASSERT_TRUE(velor_test::click_at(Centre() + QPoint(-150, 40), 2));
  EXPECT_TRUE(qt_eventually([&] { return !frame_->isFullScreen() && XGeometry(Native(frame_.get())) == normal; }));
  EXPECT_TRUE(qt_eventually([&] { return XGeometry(Native(layer())) == normal.adjusted(1, 1, -1, -1); }))
      << "the frame is back";
  Settle(QApplication::doubleClickInterval() + 200);
  EXPECT_EQ(CVLPlayCoreModel::instance().GetPlayState(), 1) << "a double click does not also pause";
}

TEST_F(MainFrameUnderWindowManager, ADragByThePictureMovesTheWindowAndNeverPauses) {
  PlayUntilPictureMoves("long.mp4");
  // The manager moves the window: the press never reaches a release.
  for (int drag = 1; drag <= 2; ++drag) {
    const QRect before = XGeometry(Native(frame_.get()));
    const QPoint from = Centre() + QPoint(-150, 40);
    ASSERT_TRUE(Drag(from, from + QPoint(60, 40)));
    EXPECT_TRUE(qt_eventually([&] { return XGeometry(Native(frame_.get())).topLeft() == before.topLeft() + QPoint(60, 40); }))
        << drag;
    Settle(QApplication::doubleClickInterval() + 300);
    EXPECT_FALSE(frame_->IsPauseClickPending()) << drag;
    EXPECT_EQ(CVLPlayCoreModel::instance().GetPlayState(), 1) << "drag " << drag << " paused the video";
  }
}

TEST_F(MainFrameUnderWindowManager, StaysOnTopAndKeepsTheLayerAboveIt) {
  const xcb_window_t self = Native(frame_.get());
  ASSERT_TRUE(QMetaObject::invokeMethod(frame_.get(), "OnMenuWinTopmost"));
  EXPECT_TRUE(qt_eventually([&] { return HasState(self, "_NET_WM_STATE_ABOVE"); }));
  // Another program's window does not cover it.
  velor_test::x_client stranger;
  const xcb_window_t other = stranger.create_window(400, 300);
  EXPECT_TRUE(qt_eventually([&] { return x_.mapped(other); }));
  Settle(300);
  EXPECT_GT(StackIndex(self), StackIndex(other));
  EXPECT_TRUE(LayerOverVideo());

  ASSERT_TRUE(QMetaObject::invokeMethod(frame_.get(), "OnMenuWinTopmost"));
  EXPECT_TRUE(qt_eventually([&] { return !HasState(self, "_NET_WM_STATE_ABOVE"); }));
  EXPECT_TRUE(frame_->isVisible());

  // Covered, then clicked: the window comes up with its layer over the video.
  ASSERT_TRUE(velor_test::xdotool({"windowactivate", QString::number(other)}));
  ASSERT_TRUE(qt_eventually([&] { return StackIndex(other) > StackIndex(self); }));
  ASSERT_TRUE(velor_test::click_at(Centre() + QPoint(-150, 40)));
  EXPECT_TRUE(qt_eventually([&] { return StackIndex(self) > StackIndex(other); }));
  EXPECT_TRUE(LayerOverVideo());
}

// With (true) and without a window manager.
class WindowStates : public velor_test::MainFrameFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(WindowStates, StayOnTopThenHiddenAndShownThenAPlay) {
  Open(GetParam());
  const xcb_window_t window = Native(frame_.get()), video = Native(frame_->VideoPanel()), over = Native(layer());
  // 窗口置顶 from the video's menu, as a person chooses it.
  const QPoint at = Centre() + QPoint(-150, 40);
  ASSERT_TRUE(velor_test::xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "3"}));
  QMenu* menu = nullptr;
  ASSERT_TRUE(qt_eventually([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }));
  ASSERT_EQ(menu->actions()[5]->text(), "窗口置顶");
  ASSERT_TRUE(velor_test::click_at(menu->mapToGlobal(menu->actionGeometry(menu->actions()[5]).center())));
  ASSERT_TRUE(qt_eventually([&] { return HasState(window, "_NET_WM_STATE_ABOVE"); }));

  // The boss key hides it and shows it again.
  ASSERT_TRUE(velor_test::xdotool({"key", "alt+a"}));
  ASSERT_TRUE(qt_eventually([&] { return frame_->isHidden() && !x_.mapped(window); }));
  ASSERT_TRUE(velor_test::xdotool({"key", "alt+a"}));
  ASSERT_TRUE(qt_eventually([&] { return frame_->isVisible(); }));
  EXPECT_TRUE(qt_eventually([&] { return x_.mapped(window) && x_.mapped(over); })) << "the window was made anew";
  EXPECT_EQ(Native(frame_.get()), window);
  EXPECT_EQ(Native(frame_->VideoPanel()), video);
  EXPECT_TRUE(qt_eventually([&] { return HasState(window, "_NET_WM_STATE_ABOVE"); })) << "it no longer stays on top";
  if (GetParam()) {
    velor_test::x_client stranger;
    const xcb_window_t other = stranger.create_window(400, 300);
    EXPECT_TRUE(qt_eventually([&] { return x_.mapped(other); }));
    Settle(300);
    EXPECT_GT(StackIndex(window), StackIndex(other));
  }

  PlayUntilPictureMoves("long.mp4");
  EXPECT_EQ(x_.parent_of(EngineWindows()[0]), video);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutManager, WindowStates, ::testing::Bool());

}  // namespace
