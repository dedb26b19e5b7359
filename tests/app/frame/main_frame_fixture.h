#pragma once
// The main window on the test display, seen as a person sees it: its pixels
// read back from the screen (through the floating layer, as X shows them),
// input given through the X server (xdotool), and the engine's window inside
// the video panel. A test may first start a window manager (openbox).
#include "app/frame/main_float_layer.h"
#include "app/frame/main_frame.h"
#include "app/video/video_play_panel.h"
#include "PlayCore/play_core_model.h"
#include "platform/window/desktop.h"
#include "tests/PlayCore/support/zorvi_runner.h"
#include "tests/app/support/qt_app.h"
#include "tests/app/support/qt_input.h"
#include "tests/support/desktop_hosts.h"
#include "tests/support/eventually.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_client.h"

#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScreen>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace velor_test {

class MainFrameFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { clips_ = new Temp_Folder; }
  static void TearDownTestSuite() { delete clips_; }

  // With `with_window_manager`, openbox manages the window from its start.
  void Open(bool with_window_manager = false) {
    if (with_window_manager) {
      wm_ = std::make_unique<window_manager>();
      ASSERT_TRUE(wm_->ready()) << "openbox did not start";
    }
    qt_widget_app();
    frame_ = std::make_unique<CVLMainFrame>();
    frame_->show();
    ASSERT_TRUE(qt_eventually([&] { return x_.mapped(Native(frame_.get())) && x_.mapped(Native(layer())); }));
    ASSERT_TRUE(qt_eventually([&] { return frame_->isActiveWindow() || !with_window_manager; }));
    Settle(300);
  }
  void TearDown() override {
    if (frame_) frame_->StopPlay();
    frame_.reset();
    wm_.reset();
  }

  CVLMainFloatLayer* layer() const { return frame_->FloatLayer(); }
  static xcb_window_t Native(const QWidget* w) { return static_cast<xcb_window_t>(w->winId()); }
  // "short.mp4" (2 s) or "long.mp4" (30 s), made on first use; any other
  // name is a file that does not exist.
  static QString Clip(const std::string& name) {
    const std::string path = *clips_ / name;
    const int seconds = name == "short.mp4" ? 2 : name == "long.mp4" ? 30 : 0;
    if (seconds && access(path.c_str(), F_OK) != 0) {
      const std::string av = "-f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i sine=frequency=1000 "
                             "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -t " +
                             std::to_string(seconds) + " -metadata title=" + name;
      EXPECT_TRUE(zorvi_test::make_clip(path, av)) << name;
    }
    return QString::fromStdString(path);
  }

  static void Settle(int ms) {
    QElapsedTimer t;
    t.start();
    qt_eventually([&] { return t.elapsed() >= ms; }, ms + 1000);
  }
  // The screen's pixels of a global rectangle, as X shows them.
  static QImage Screen(const QRect& global) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, global.x(), global.y(), global.width(), global.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }
  static QRgb ScreenPixel(const QPoint& global) { return Screen(QRect(global, QSize(1, 1))).pixel(0, 0) & 0xFFFFFF; }
  // A point of the window on the screen, where the display has the window
  // (Qt's idea of its place can lag behind a window manager's placement).
  QPoint Global(const QPoint& frame_point) { return XGeometry(Native(frame_.get())).topLeft() + frame_point; }
  QPoint Centre() { return Global(frame_->rect().center()); }

  // The engine's windows inside the video panel.
  std::vector<xcb_window_t> EngineWindows() {
    std::vector<xcb_window_t> out;
    auto* tree = xcb_query_tree_reply(x_.c(), xcb_query_tree(x_.c(), Native(frame_->VideoPanel())), nullptr);
    if (!tree) return out;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    out.assign(children, children + xcb_query_tree_children_length(tree));
    std::free(tree);
    return out;
  }
  bool EnginePlaying() {
    const std::vector<xcb_window_t> w = EngineWindows();
    return w.size() == 1 && x_.mapped(w[0]) && CVLPlayCoreModel::instance().GetPlayState() == 1;
  }
  // Plays a clip until its moving picture shows at the window's centre.
  void PlayUntilPictureMoves(const char* clip) {
    ASSERT_TRUE(frame_->PlayFile(Clip(clip)));
    ASSERT_TRUE(qt_eventually([&] { return EnginePlaying(); }, 20000));
    const QRect centre(Centre() - QPoint(20, 20), QSize(40, 40));
    const QImage first = Screen(centre);
    ASSERT_TRUE(qt_eventually([&] { return Screen(centre) != first; }, 10000)) << "no moving picture";
  }
  QRect XGeometry(xcb_window_t w) {
    auto* g = xcb_get_geometry_reply(x_.c(), xcb_get_geometry(x_.c(), w), nullptr);
    auto* t = xcb_translate_coordinates_reply(
        x_.c(), xcb_translate_coordinates(x_.c(), w, xcb_setup_roots_iterator(xcb_get_setup(x_.c())).data->root, 0, 0),
        nullptr);
    const QRect r = g && t ? QRect(t->dst_x, t->dst_y, g->width, g->height) : QRect();
    std::free(g);
    std::free(t);
    return r;
  }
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
  // A drag of the window (a move or a resize) as a person makes it: the
  // button stays held until the window follows, whatever a busy machine
  // delays. The program hands a drag to the window manager only once it has
  // seen the mouse go with the button held; a manager that takes over after
  // the pointer reached its end moves the window only at the next motion.
  bool Drag(const QPoint& from, const QPoint& to) {
    struct held_moves : QObject {
      bool seen = false;
      held_moves() { qApp->installEventFilter(this); }
      ~held_moves() override { qApp->removeEventFilter(this); }
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseMove && (static_cast<QMouseEvent*>(e)->buttons() & Qt::LeftButton)) seen = true;
        return false;
      }
    } moves;
    const auto at = [](const QPoint& p) { return QStringList{"mousemove", QString::number(p.x()), QString::number(p.y())}; };
    const QPoint mid = (from + to) / 2;
    const xcb_window_t top = Native(frame_.get());
    const QRect start = XGeometry(top);
    if (!xdotool(at(from) + QStringList{"mousedown", "1", "sleep", "0.15"} + at(mid))) return false;
    // (A press on the border is the manager's at once: the window follows.)
    qt_eventually([&] { return moves.seen || XGeometry(top) != start; });
    bool ok = xdotool(at(to));
    for (int nudge = 0; ok && nudge < 20 && !qt_eventually([&] { return XGeometry(top) != start; }, 500); ++nudge)
      ok = xdotool(at(to + QPoint(1, 0)) + at(to));
    return xdotool({"mouseup", "1"}) && ok;
  }

  static inline Temp_Folder* clips_ = nullptr;
  Temp_Folder dir_;
  Scoped_Env data_{"XDG_DATA_HOME", dir_ / "data"};
  Scoped_Env config_{"XDG_CONFIG_HOME", dir_ / "config"};
  Scoped_Env registry_{"VELOR_REGISTRY_DIR", dir_ / "registry"};
  Scoped_Env sink_{"VELOR_AUDIO_SINK", "null"};
  // No network: the report thread's services are a closed local port.
  Scoped_Env statistics_{"VELOR_STATISTICS_HOST", "127.0.0.1:9"};
  Scoped_Env area_{"VELOR_AREA_HOST", "127.0.0.1:9"};
  Scoped_Env upgrade_{"VELOR_UPGRADE_HOST", "127.0.0.1:9"};
  x_client x_;
  std::unique_ptr<window_manager> wm_;
  std::unique_ptr<CVLMainFrame> frame_;
};

}  // namespace velor_test
