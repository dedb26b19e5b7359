// The title bar under the real mouse: its form, the program menu on a right
// click anywhere, maximise and restore with the button's state, dragging the
// main window only once the mouse moved (clicks and double clicks still
// work), the playing file's name, and the search button that exists only
// with the desktop client.
#include "app/controls/rolling_label.h"
#include "app/dialogs/search_panel.h"
#include "app/dialogs/setting_panel.h"
#include "platform/registry/registry.h"
#include "tests/app/support/panel_stage.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPushButton>

namespace {

using velor_test::click_at;
using velor_test::panel_stage;
using velor_test::qt_eventually;
using velor_test::xdotool;

QStringList at(const QPoint& p) { return {QString::number(p.x()), QString::number(p.y())}; }

class TitleBarDesktop : public testing::Test {
 protected:
  void SetUp() override {
    stage_ = std::make_unique<panel_stage>();
    title_ = stage_->title();
  }
  void TearDown() override {
    xdotool({"mouseup", "1", "mousemove", "0", "0"});
    stage_.reset();
  }
  QPushButton* button(const char* name) const { return title_->findChild<QPushButton*>(name); }
  // A free spot of the bar, away from its buttons and edges.
  QPoint free_spot() const { return title_->mapToGlobal(QPoint(title_->width() / 2, 25)); }

  velor_test::Temp_Folder registry_dir_;
  velor_test::Scoped_Env registry_{"VELOR_REGISTRY_DIR", registry_dir_.path()};
  std::unique_ptr<panel_stage> stage_;
  CVLTitleBarPanel* title_ = nullptr;
};

TEST_F(TitleBarDesktop, FormAndNoSearchWithoutTheDesktopClient) {
  EXPECT_EQ(title_->objectName(), "VLTitleBarPanelWnd");
  EXPECT_EQ(title_->height(), 50);
  struct row {
    const char* name;
    const char* tip;
  } rows[] = {{"BTN_Search", "搜索"}, {"BTN_ProMenu", "主菜单"}, {"BTN_Min", "最小化"}, {"BTN_Max", "最大化"},
              {"BTN_Close", "关闭"}};
  for (const row& r : rows) {
    QPushButton* b = button(r.name);
    ASSERT_NE(b, nullptr) << r.name;
    EXPECT_EQ(b->size(), QSize(32, 32)) << r.name;
    EXPECT_EQ(b->toolTip(), r.tip) << r.name;
  }
  EXPECT_TRUE(button("BTN_Search")->isHidden());
  EXPECT_TRUE(button("BTN_ProMenu")->isVisible());
}

TEST_F(TitleBarDesktop, WithTheDesktopClientTheSearchButtonTogglesTheSearchPanel) {
  platform::reg_key key = 0;
  ASSERT_EQ(platform::reg_create_key(platform::reg_current_user, "Software\\Velor\\VelorClient",
                                     platform::reg_key_all_access, &key),
            0);
  const uint8_t path[] = {'/', 0, 'o', 0, 'p', 0, 't', 0};
  ASSERT_EQ(platform::reg_set_value(key, "Path", platform::reg_sz, path, sizeof path), 0);
  platform::reg_close_key(key);
  stage_.reset();
  stage_ = std::make_unique<panel_stage>();
  title_ = stage_->title();
  QPushButton* search = button("BTN_Search");
  ASSERT_TRUE(search->isVisible());
  ASSERT_TRUE(click_at(panel_stage::centre_of(search)));
  ASSERT_TRUE(qt_eventually([&] { return stage_->layer()->IsSearchPanelVisible(); }));
  ASSERT_TRUE(click_at(panel_stage::centre_of(search)));
  ASSERT_TRUE(qt_eventually([&] { return !stage_->layer()->IsSearchPanelVisible(); }));
}

TEST_F(TitleBarDesktop, ARightClickAnywhereOpensTheProgramMenuAtTheMouse) {
  const QPoint spot = title_->mapToGlobal(QPoint(40, 20));  // over the file name
  ASSERT_TRUE(xdotool(QStringList{"mousemove"} + at(spot) + QStringList{"click", "3"}));
  ASSERT_TRUE(qt_eventually([&] { return title_->IsMenuVisible(); }));
  QMenu* menu = title_->ProgramMenu();
  EXPECT_EQ(menu->objectName(), "player_start_menu");
  EXPECT_EQ(menu->pos(), spot);
  QStringList texts;
  for (QAction* a : menu->actions()) texts << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(texts, (QStringList{"打开文件", "打开文件夹", "-", "在线升级", "意见反馈", "设置", "-", "关于", "退出"}));
  // The shortcuts rest while it is open.
  EXPECT_EQ(stage_->ctrl()->OnHotKey(38), 0);

  // "设置" opens the settings panel over the layer.
  QAction* settings = menu->actions()[5];
  ASSERT_TRUE(click_at(menu->mapToGlobal(menu->actionGeometry(settings).center())));
  ASSERT_TRUE(qt_eventually([&] { return !title_->IsMenuVisible(); }));
  ASSERT_TRUE(qt_eventually([&] {
    auto* panel = stage_->layer()->findChild<CVLSettingPanel*>();
    return panel && panel->isVisible();
  }));
  // Closed again with its own button: it covers the title bar.
  auto* settings_panel = stage_->layer()->findChild<CVLSettingPanel*>();
  ASSERT_TRUE(click_at(panel_stage::centre_of(settings_panel->findChild<QPushButton*>("BTN_Close"))));
  ASSERT_TRUE(qt_eventually([&] { return !settings_panel->isVisible(); }));

  // Its button opens it just below the button.
  QPushButton* pro = button("BTN_ProMenu");
  ASSERT_TRUE(click_at(panel_stage::centre_of(pro)));
  ASSERT_TRUE(qt_eventually([&] { return title_->IsMenuVisible(); }));
  EXPECT_EQ(menu->pos(), title_->mapToGlobal(QPoint(pro->x(), 40)));
  ASSERT_TRUE(xdotool({"key", "Escape"}));
  ASSERT_TRUE(qt_eventually([&] { return !title_->IsMenuVisible(); }));
}

TEST_F(TitleBarDesktop, MaximiseButtonAndDoubleClickFollowTheWindowState) {
  QPushButton* max = button("BTN_Max");
  ASSERT_TRUE(click_at(panel_stage::centre_of(max)));
  ASSERT_TRUE(qt_eventually([&] { return stage_->frame()->isMaximized(); }));
  EXPECT_TRUE(max->property("Max").toBool());
  EXPECT_EQ(max->toolTip(), "恢复");
  // A double click on the bar restores it.
  ASSERT_TRUE(xdotool(QStringList{"mousemove"} + at(free_spot()) + QStringList{"click", "--repeat", "2", "1"}));
  ASSERT_TRUE(qt_eventually([&] { return !stage_->frame()->isMaximized(); }));
  EXPECT_FALSE(max->property("Max").toBool());
  EXPECT_EQ(max->toolTip(), "最大化");

  // Restored by other means: the next resize of the bar brings the button
  // back in line.
  ASSERT_TRUE(click_at(panel_stage::centre_of(max)));
  ASSERT_TRUE(qt_eventually([&] { return max->property("Max").toBool(); }));
  stage_->frame()->showNormal();
  title_->resize(title_->width() - 10, title_->height());
  ASSERT_TRUE(qt_eventually([&] { return !max->property("Max").toBool(); }));
  EXPECT_EQ(max->toolTip(), "最大化");
}

TEST_F(TitleBarDesktop, TheBarDragsTheMainWindowOnlyOnceTheMouseMoved) {
  CVLMainFrame* frame = stage_->frame();
  const QPoint start = frame->pos();
  // A drag moves it by the mouse's way.
  const QPoint from = free_spot(), to = from + QPoint(70, 40);
  ASSERT_TRUE(xdotool(QStringList{"mousemove"} + at(from) + QStringList{"mousedown", "1", "mousemove"} +
                      at(from + QPoint(10, 5)) + QStringList{"mousemove"} + at(to) + QStringList{"mouseup", "1"}));
  ASSERT_TRUE(qt_eventually([&] { return frame->pos() == start + QPoint(70, 40); }))
      << frame->pos().x() << "," << frame->pos().y();

  // In full screen the bar does not drag.
  frame->showFullScreen();
  stage_->layer()->raise();  // the layer stays over the main window
  ASSERT_TRUE(stage_->activate());
  const QPoint full = frame->pos();
  ASSERT_TRUE(xdotool(QStringList{"mousemove"} + at(from) + QStringList{"mousedown", "1", "mousemove"} +
                      at(from + QPoint(10, 5)) + QStringList{"mousemove"} + at(to) + QStringList{"mouseup", "1"}));
  // A right click after it shows that the drag's events have all been seen.
  ASSERT_TRUE(xdotool(QStringList{"mousemove"} + at(free_spot()) + QStringList{"click", "3"}));
  ASSERT_TRUE(qt_eventually([&] { return title_->IsMenuVisible(); }));
  EXPECT_EQ(frame->pos(), full);
  ASSERT_TRUE(xdotool({"key", "Escape"}));
}

TEST_F(TitleBarDesktop, ThePlayingFilesNameReplacesTheLogo) {
  CVLQLabel* name = title_->findChild<CVLQLabel*>("Label_VideoName");
  ASSERT_NE(name, nullptr);
  CMediaInfoData::instance().path = "/media/films/一部电影.mkv";
  title_->SetPlayingTitle(1);
  EXPECT_EQ(name->text(), "一部电影.mkv");
  title_->SetPlayingTitle(0);
  EXPECT_EQ(name->text(), "");
}

}  // namespace

namespace {

// The bars hand their buttons a focus-free style of their own; deleting a
// bar while it shows, under a style sheet, must not leave the buttons with a
// style that is already gone.
TEST(BarsDesktop, ABarDeletedWhileShownUnderAStyleSheet) {
  velor_test::qt_widget_app();
  const QString old = qApp->styleSheet();
  qApp->setStyleSheet("QPushButton{border:1px solid red;} QSlider::handle:horizontal{width:2px;}");
  QWidget window;
  window.resize(700, 200);
  auto* title = new CVLTitleBarPanel(&window);
  auto* ctrl = new CVLPlayCtrlPanel(&window);
  ctrl->move(0, 60);
  window.show();
  ASSERT_TRUE(qt_eventually([&] { return title->isVisible() && ctrl->isVisible(); }));
  delete title;
  delete ctrl;
  qApp->setStyleSheet(old);
}

}  // namespace
