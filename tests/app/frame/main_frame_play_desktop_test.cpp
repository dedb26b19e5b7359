// The main window's play road with the real engine: failed items are marked
// and the play mode moves on without ever looping over failures; a failed
// video window marks nothing and ends the road; the engine's status texts
// move the control bar; a late end of an earlier play is dropped; closing
// hides (with a tray) and pauses or stops; the video's menu and the start
// page's open-file button drive the play as a person does.
#include "app/frame/play_ctrl_panel.h"
#include "app/media/file_names.h"
#include "app/media/media_info_data.h"
#include "app/playlist/play_list_panel.h"
#include "app/settings/setting_cfg.h"
#include "platform/window/window.h"
#include "tests/app/frame/main_frame_fixture.h"
#include "tests/app/support/file_dialog_input.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QWindow>

#include <algorithm>
#include <fstream>

namespace velor_test {
namespace {

class MainFramePlay : public MainFrameFixture {
 protected:
  void SetUp() override {
    Open();
    CVLSettingCfg& cfg = CVLSettingCfg::instance();
    cfg.HideOnClose = false;
    cfg.PauseOnClose = false;
    g_pPlayListPanel->ClearList();
  }
  void TearDown() override {
    CVLSettingCfg::instance().VideoPlayMode = 0;
    MainFrameFixture::TearDown();
  }
  // A file the engine cannot read.
  static QString Undecodable() {
    const std::string path = *clips_ / "undecodable.mp4";
    std::ofstream(path) << std::string(20000, '\x5a');
    return QString::fromStdString(path);
  }
  static CVLPlayListPanel& list() { return *g_pPlayListPanel; }
  // The road has ended: nothing plays, the start page shows, and nothing
  // starts again for a while (a play of a file the engine opens gets a new serial).
  bool RoadEnded() {
    if (!qt_eventually([&] { return Idle(); }, 20000)) return false;
    const uint32_t serial = CVLPlayCoreModel::instance().PlaySerial();
    Settle(700);
    return Idle() && CVLPlayCoreModel::instance().PlaySerial() == serial;
  }
  bool Idle() const {
    return CVLPlayCoreModel::instance().GetPlayState() == 0 && frame_->CurrentPage() == CVLMainFrame::kPageIdle;
  }
  std::vector<bool> ErrorMarks() {
    std::vector<bool> out;
    for (int i = 0; i < list().GetCount(); ++i) out.push_back(list().IsItemError(i));
    return out;
  }
};

TEST_F(MainFramePlay, FailedItemsAreMarkedAndNoPlayModeLoopsOverThem) {
  // The undecodable file first: a road that loops plays it again.
  const struct {
    int mode;
    std::vector<bool> marks;  // undecodable, missing
  } cases[] = {
      {0, {true, true}},   // in order: both tried, then the end of the list
      {1, {true, true}},   // list loop: stops once every row failed
      {2, {true, true}},   // random: the other row, then stops
      {3, {true, false}},  // single: only the first
      {4, {true, false}},  // single loop: the failed file is not replayed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    list().ClearList();
    CVLSettingCfg::instance().VideoPlayMode = c.mode;
    const QString undecodable = Undecodable();
    list().AddItem(undecodable, false);
    list().AddItem(Clip("missing.mp4"), false);
    EXPECT_TRUE(frame_->PlayFile(undecodable));
    EXPECT_TRUE(qt_eventually([&] { return ErrorMarks() == c.marks && Idle(); }, 20000));
    EXPECT_TRUE(RoadEnded());
    EXPECT_EQ(ErrorMarks(), c.marks);
  }
}

TEST_F(MainFramePlay, TheListGoesOnPastFailuresToAFileThatPlays) {
  const QString missing = Clip("missing.mp4"), good = Clip("short.mp4");
  for (const QString& path : {missing, Undecodable(), good}) list().AddItem(path, false);
  frame_->PlayFile(missing);
  ASSERT_TRUE(qt_eventually([&] { return EnginePlaying() && CMediaInfoData::instance().path == good; }, 20000));
  EXPECT_TRUE(RoadEnded()) << "the last item ends the road in order mode";
  EXPECT_EQ(ErrorMarks(), std::vector<bool>({true, true, false}));
}

// One file that plays among missing ones (an unplugged disk), in list loop
// and random play: once each missing row has failed, the road goes from the
// file to the file again, and a missing file that appears meanwhile is not
// tried; after the list changes, or a play the user starts, it is.
TEST_F(MainFramePlay, RowsFoundMissingArePassedOverUntilTheListChangesOrTheUserPlays) {
  const struct {
    int mode;
    bool by_list_change;  // else by a play the user starts
  } cases[] = {{1, true}, {2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    list().ClearList();
    CVLSettingCfg::instance().VideoPlayMode = c.mode;
    const QString good = Clip("short.mp4");
    list().AddItem(good, false);
    const int missing = 20;
    for (int i = 0; i < missing; ++i) list().AddItem(Clip("gone" + std::to_string(c.mode) + "_" + std::to_string(i) + ".mp4"), false);
    // Only plays of the good file reach the engine (a missing file fails before).
    CVLPlayCoreModel& core = CVLPlayCoreModel::instance();
    const uint32_t first = core.PlaySerial() + 1;
    frame_->PlayFile(good);
    const auto all_missing_marked = [&] {
      for (int i = 1; i <= missing; ++i)
        if (!list().IsItemError(i)) return false;
      return true;
    };
    ASSERT_TRUE(qt_eventually([&] { return all_missing_marked() && core.PlaySerial() > first; }, 30000));

    const int revived = 7;
    const QString path = list().GetItemPath(revived);
    ASSERT_TRUE(QFile::copy(good, path));
    const uint32_t serial = core.PlaySerial();
    ASSERT_TRUE(qt_eventually([&] { return core.PlaySerial() > serial; }, 20000)) << "the file is not played again";
    EXPECT_TRUE(list().IsItemError(revived)) << "a row that failed was tried again";
    EXPECT_FALSE(list().IsItemError(0));
    EXPECT_EQ(CMediaInfoData::instance().path, good);

    if (c.by_list_change)
      list().AddItem(Clip("gone_too.mp4"), false);
    else
      frame_->PlayFile(good);
    EXPECT_TRUE(qt_eventually([&] { return !list().IsItemError(revived); }, 30000)) << "never tried again";
    frame_->StopPlay();
  }
}

TEST_F(MainFramePlay, AFailedVideoWindowLeavesTheRowsGoodAndEndsTheRoad) {
  // The video panel's window destroyed behind the toolkit's back: before a
  // play the engine cannot make its window there (20004); during one, the
  // engine's window goes with it.
  for (const bool while_playing : {false, true}) {
    SCOPED_TRACE(while_playing);
    if (while_playing) {
      frame_.reset();
      Open();
      list().ClearList();
    }
    for (const char* clip : {"long.mp4", "short.mp4"}) list().AddItem(Clip(clip), false);
    if (while_playing) PlayUntilPictureMoves("long.mp4");
    x_.destroy_window(Native(frame_->VideoPanel()));
    if (!while_playing) frame_->PlayFile(Clip("long.mp4"));
    EXPECT_TRUE(RoadEnded()) << "the next row was tried in the same window";
    EXPECT_EQ(ErrorMarks(), std::vector<bool>({false, false}));
  }
}

TEST_F(MainFramePlay, StatusTextsMoveTheControlBarAndALateEndIsDropped) {
  PlayUntilPictureMoves("long.mp4");
  CMediaInfoData& media = CMediaInfoData::instance();
  ASSERT_TRUE(qt_eventually([&] { return media.duration > 29.5 && media.duration < 30.5 && media.position >= 1; }));
  auto* time = g_pPlayCtrlPanel->findChild<QLabel*>("Label_PlayingTime");
  EXPECT_TRUE(time->text().endsWith("/ 00:30")) << time->text().toStdString();

  // The end of the play before this one.
  const uint32_t serial = CVLPlayCoreModel::instance().PlaySerial();
  platform::post_message(frame_->winId(), WM_PLAY_FINISHED, 0, static_cast<intptr_t>(serial - 1));
  Settle(300);
  EXPECT_TRUE(EnginePlaying());
  platform::post_message(frame_->winId(), WM_PLAY_FINISHED, 0, static_cast<intptr_t>(serial));
  EXPECT_TRUE(RoadEnded());
  EXPECT_EQ(media.duration, 0.0);
}

TEST_F(MainFramePlay, ClosingHidesAndPausesOrStopsAsTheSettingsSay) {
  tray_host tray;
  ASSERT_TRUE(tray.ready());
  for (const bool pause_on_close : {true, false}) {
    SCOPED_TRACE(pause_on_close);
    CVLSettingCfg::instance().HideOnClose = true;
    CVLSettingCfg::instance().PauseOnClose = pause_on_close;
    PlayUntilPictureMoves("long.mp4");
    x_.close_box(Native(frame_.get()));
    ASSERT_TRUE(qt_eventually([&] { return !x_.mapped(Native(frame_.get())) && !x_.mapped(Native(layer())); }));
    EXPECT_EQ(CVLPlayCoreModel::instance().GetPlayState(), pause_on_close ? 2 : 0);

    // The tray menu's first item brings the window back.
    QMenu* tray = frame_->findChild<QMenu*>("taskbar_menu");
    ASSERT_NE(tray, nullptr);
    ASSERT_EQ(tray->actions().size(), 2);
    EXPECT_EQ(tray->actions()[1]->text(), "退出");
    tray->actions()[0]->trigger();
    EXPECT_TRUE(qt_eventually([&] { return x_.mapped(Native(frame_.get())) && x_.mapped(Native(layer())); }));
    frame_->StopPlay();
  }
}

TEST_F(MainFramePlay, TheVideoMenuShowsTheStateAndSetsThePlayMode) {
  CVLSettingCfg::instance().VideoPlayMode = 1;
  QMenu* menu = nullptr;
  const QPoint at = Centre() + QPoint(0, 40);
  ASSERT_TRUE(xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "3"}));
  ASSERT_TRUE(qt_eventually([&] {
    menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu && menu->objectName() == "player_mouserbtn_menu" && frame_->IsContextMenuVisible();
  }));
  QStringList texts;
  for (QAction* a : menu->actions()) texts << a->text();
  EXPECT_EQ(texts, QStringList({"打开文件", "打开文件夹", "", "全屏", "默认窗口", "窗口置顶", "", "播放顺序", "", "设置"}));
  const QList<QAction*> items = menu->actions();
  EXPECT_FALSE(items[3]->isEnabled()) << "no full screen while nothing plays";
  // And it looks so: its text is dimmer than its neighbour's.
  const QImage look = menu->grab().toImage();
  const auto brightest = [&](QAction* a) {
    int most = 0;
    const QRect r = menu->actionGeometry(a) & look.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) most = std::max(most, qGray(look.pixel(x, y)));
    return most;
  };
  EXPECT_LT(brightest(items[3]) + 40, brightest(items[4]));
  EXPECT_TRUE(items[4]->isChecked()) << "the window has its default size";
  QMenu* order = items[7]->menu();
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->objectName(), "player_menu_playOrder");
  std::vector<bool> checked;
  for (QAction* a : order->actions()) checked.push_back(a->isChecked());
  EXPECT_EQ(checked, std::vector<bool>({false, true, false, false, false}));

  // The mouse goes to the submenu, then to its last item.
  ASSERT_TRUE(click_at(menu->mapToGlobal(menu->actionGeometry(items[7]).center())));
  ASSERT_TRUE(qt_eventually([&] { return order->isVisible(); }));
  ASSERT_TRUE(click_at(order->mapToGlobal(order->actionGeometry(order->actions()[4]).center())));
  EXPECT_TRUE(qt_eventually([] { return CVLSettingCfg::instance().VideoPlayMode == 4; }));
  EXPECT_TRUE(qt_eventually([&] { return !frame_->IsContextMenuVisible(); }));
}

TEST_F(MainFramePlay, TheOpenFileButtonAppendsTheChosenFilesAndPlaysTheFirst) {
  const QString a = Clip("short.mp4"), b = Clip("long.mp4");
  list().AddItem(b, false);
  CVLSettingCfg::instance().LastOpenDir = QString::fromStdString(clips_->path());
  QFileDialog* dialog = nullptr;
  when_ready(
      [&] { return (dialog = exposed_top_level<QFileDialog>()) != nullptr; },
      [&] {
        dialog->activateWindow();
        ASSERT_TRUE(qt_eventually([&] { return dialog->isActiveWindow(); }));
        type_name_and_accept(dialog, "\"short.mp4\" \"long.mp4\"", {"short.mp4", "long.mp4"});
      });
  auto* button = frame_->findChild<QPushButton*>("BTN_OpenFile");
  ASSERT_TRUE(click_at(button->mapToGlobal(button->rect().center())));
  ASSERT_TRUE(qt_eventually([&] { return EnginePlaying(); }, 20000));
  EXPECT_EQ(CMediaInfoData::instance().path, a);
  ASSERT_EQ(list().GetCount(), 2);
  EXPECT_EQ(list().GetItemPath(0), b) << "a listed file keeps its place";
  EXPECT_EQ(list().GetItemPath(1), a);
}

// A name that is not UTF-8 (GBK 测试), picked in the dialog by its shown
// form: the file itself is added and plays.
TEST_F(MainFramePlay, AFileNamedInGbkIsChosenInTheDialogAndPlays) {
  const std::string gbk = "\xB2\xE2\xCA\xD4.mp4";
  const QString path = velor::PathFromBytes(*clips_ / gbk);
  ASSERT_TRUE(QFile::exists(path) || QFile::copy(Clip("short.mp4"), path));
  CVLSettingCfg::instance().LastOpenDir = QString::fromStdString(clips_->path());
  when_ready([] { return exposed_top_level<QFileDialog>() != nullptr; },
             [&] {
               QFileDialog* dialog = exposed_top_level<QFileDialog>();
               dialog->activateWindow();
               ASSERT_TRUE(qt_eventually([&] { return dialog->isActiveWindow(); }));
               click_listed_and_accept(dialog, velor::ReadableName(velor::PathFromBytes(gbk)));
             });
  auto* button = frame_->findChild<QPushButton*>("BTN_OpenFile");
  ASSERT_TRUE(click_at(button->mapToGlobal(button->rect().center())));
  ASSERT_TRUE(qt_eventually([&] { return EnginePlaying(); }, 20000));
  EXPECT_EQ(velor::PathToBytes(CMediaInfoData::instance().path), *clips_ / gbk);
  ASSERT_EQ(list().GetCount(), 1);
  EXPECT_EQ(list().GetItemPath(0), path);
  // It opened: its duration came.
  EXPECT_TRUE(qt_eventually([&] { return CMediaInfoData::instance().duration > 1; }, 20000));
}

TEST_F(MainFramePlay, OpeningAFolderWhilePlayingAddsItsFilesAndPlaysOn) {
  Temp_Folder folder;
  for (const char* name : {"a.mp4", "b.mkv", "notes.txt"}) std::ofstream(folder / name) << "x";
  PlayUntilPictureMoves("long.mp4");
  const uint32_t serial = CVLPlayCoreModel::instance().PlaySerial();

  QFileDialog* dialog = nullptr;
  QString title;
  when_ready([&] { return (dialog = exposed_top_level<QFileDialog>()) != nullptr; },
             [&] {
               title = dialog->windowTitle();
               dialog->setDirectory(QString::fromStdString(folder.path()));
               dialog->activateWindow();
               ASSERT_TRUE(qt_eventually([&] { return dialog->isActiveWindow(); }));
               EXPECT_TRUE(xdotool({"key", "Return"}));  // chooses the folder it shows
             });
  const QPoint at = Centre() + QPoint(0, 40);
  ASSERT_TRUE(xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "3"}));
  QMenu* menu = nullptr;
  ASSERT_TRUE(qt_eventually([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }));
  ASSERT_TRUE(click_at(menu->mapToGlobal(menu->actionGeometry(menu->actions()[1]).center())));

  ASSERT_TRUE(qt_eventually([&] { return list().GetCount() == 2; }, 20000));
  EXPECT_EQ(title, "请选择您的视频文件夹");
  QStringList rows{list().GetItemPath(0), list().GetItemPath(1)};
  rows.sort();
  EXPECT_EQ(rows, QStringList({QString::fromStdString(folder / "a.mp4"), QString::fromStdString(folder / "b.mkv")}));
  Settle(300);
  EXPECT_TRUE(EnginePlaying());
  EXPECT_EQ(CVLPlayCoreModel::instance().PlaySerial(), serial) << "the current item plays on";
  EXPECT_EQ(CMediaInfoData::instance().path, Clip("long.mp4"));
}

}  // namespace
}  // namespace velor_test
