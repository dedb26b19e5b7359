// The main window under a real window manager (openbox): the manager moves
// and resizes it from the window's own drag and border, puts it in full
// screen and back, keeps it on top on request; the floating layer, a child
// of the window, stays over the video through all of it.
#include "platform/window/desktop.h"
#include "tests/app/frame/main_frame_fixture.h"

#include <QApplication>

#include <algorithm>

namespace {

using velor_test::qt_eventually;

class MainFrameUnderWindowManager : public velor_test::MainFrameFixture {
 protected:
  void SetUp() override { Open(true); }

  std::vector<xcb_atom_t> NetWmState(xcb_window_t w) {
    std::vector<xcb_atom_t> out;
    auto* p = xcb_get_property_reply(
        x_.c(), xcb_get_property(x_.c(), 0, w, x_.atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64), nullptr);
    if (!p) return out;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(p));
    out.assign(atoms, atoms + xcb_get_property_value_length(p) / 4);
    std::free(p);
    return out;
  }
  bool HasState(xcb_window_t w, const char* state) {
    const std::vector<xcb_atom_t> states = NetWmState(w);
    return std::find(states.begin(), states.end(), x_.atom(state)) != states.end();
  }
  // Stacking position among the root's children (higher is above).
  int StackIndex(xcb_window_t w) {
    const xcb_window_t top = static_cast<xcb_window_t>(platform::top_level_of(w));
    auto* tree = xcb_query_tree_reply(
        x_.c(), xcb_query_tree(x_.c(), xcb_setup_roots_iterator(xcb_get_setup(x_.c())).data->root), nullptr);
    int index = -1;
    for (int i = 0; tree && i < xcb_query_tree_children_length(tree); ++i)
      if (xcb_query_tree_children(tree)[i] == top) index = i;
    std::free(tree);
    return index;
  }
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
  EXPECT_TRUE(qt_eventually([&] { return XGeometry(Native(layer())) == screen.adjusted(1, 1, -1, -1); }));
  EXPECT_TRUE(LayerOverVideo());

  ASSERT_TRUE(velor_test::click_at(Centre() + QPoint(-150, 40), 2));
  EXPECT_TRUE(qt_eventually([&] { return !frame_->isFullScreen() && XGeometry(Native(frame_.get())) == normal; }));
  Settle(QApplication::doubleClickInterval() + 200);
  EXPECT_EQ(CVLPlayCoreModel::instance().GetPlayState(), 1) << "a double click does not also pause";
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

}  // namespace
