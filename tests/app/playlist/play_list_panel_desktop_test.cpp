// The play list panel on the test display: adding, the rows' marks and
// states, the next item by play mode, the play-mode menu, deleting and
// reordering rows with the mouse, and the play-list file.
#include "app/media/file_names.h"
#include "app/media/media_info_data.h"
#include "app/dialogs/msg_box.h"
#include "app/playlist/list_ctrl_widget.h"
#include "app/playlist/play_list_file.h"
#include "app/playlist/play_list_item.h"
#include "app/playlist/play_list_json.h"
#include "app/playlist/play_list_panel.h"
#include "app/settings/setting_cfg.h"
#include "tests/app/support/file_dialog_input.h"
#include "tests/app/support/full_play_list.h"
#include "tests/app/support/qt_app.h"
#include "tests/app/support/qt_input.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QDrag>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include <memory>


namespace {

using velor_test::qt_eventually;

class PlayListPanelTest : public testing::Test {
 protected:
  // The settings store lives (and is saved at exit) in the data folder of
  // the whole run, not in one test's folder.
  static void SetUpTestSuite() { CVLSettingCfg::instance(); }
  void SetUp() override {
    velor_test::qt_widget_app();
    set_mode(0);
    set_current("");
  }
  void TearDown() override { panel_.reset(); }

  // A shown panel that loaded the play-list file of the test's data folder.
  CVLPlayListPanel& panel() {
    if (!panel_) {
      panel_ = std::make_unique<CVLPlayListPanel>();
      panel_->resize(270, 431);
      panel_->show();
      EXPECT_TRUE(qt_eventually([&] { return panel_->windowHandle() && panel_->windowHandle()->isExposed(); }));
    }
    return *panel_;
  }
  static void set_mode(int mode) { CVLSettingCfg::instance().VideoPlayMode = mode; }
  static void set_current(const QString& path) { CMediaInfoData::instance().path = path; }

  // A media file that exists.
  QString media(const std::string& name) {
    QFile file(velor::PathFromBytes(dir_ / name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    return file.fileName();
  }
  QStringList rows() {
    QStringList out;
    for (int i = 0; i < panel().GetCount(); ++i) out << panel().GetItemPath(i);
    return out;
  }
  // The row widget of a row on screen, once the panel has built it.
  CVLPlayListItem* row_widget(int index) {
    CVLPlayListItem* row = nullptr;
    EXPECT_TRUE(qt_eventually([&] { return (row = panel().GetItemWidget(index)) != nullptr; })) << index;
    return row;
  }
  QPoint row_center(int index) {
    QListWidget* list = panel().findChild<CVLListCtrlWidget*>("PlayListPanel_ListWidget");
    return list->viewport()->mapToGlobal(list->visualItemRect(list->item(index)).center());
  }

  velor_test::Temp_Folder dir_;
  velor_test::Scoped_Env data_{"XDG_DATA_HOME", dir_ / "data"};
  std::unique_ptr<CVLPlayListPanel> panel_;
};

TEST_F(PlayListPanelTest, AddingAppendsInOrderAndSkipsEmptyAndCaseDuplicates) {
  EXPECT_FALSE(panel().AddItem("", false));
  EXPECT_TRUE(panel().AddItem("/m/a.mp4", false));
  EXPECT_TRUE(panel().AddItem("/m/b.mkv", true));
  EXPECT_TRUE(panel().AddItem("/M/A.MP4", false));  // the same file but for case: nothing added
  EXPECT_TRUE(panel().AddItem("/m/Ä.avi", false));
  EXPECT_TRUE(panel().AddItem("/m/ä.AVI", false));
  // '\' is a name character on Linux, never a separator: a row of its own.
  EXPECT_TRUE(panel().AddItem("/m\\a.mp4", false));
  for (const char* path : {"/m/c.mp4", "/m/b.mkv", "/m/d.mp4"}) EXPECT_TRUE(panel().AddItem(path, false));
  EXPECT_EQ(rows(), QStringList({"/m/a.mp4", "/m/b.mkv", "/m/Ä.avi", "/m\\a.mp4", "/m/c.mp4", "/m/d.mp4"}));
  EXPECT_TRUE(panel().Contains("/M/B.MKV"));
  EXPECT_FALSE(panel().Contains("/m/b"));
  EXPECT_TRUE(panel().IsItemError(1));
  EXPECT_FALSE(panel().IsItemError(0));

  panel().ClearList();
  EXPECT_EQ(panel().GetCount(), 0);
  EXPECT_FALSE(panel().Contains("/m/a.mp4"));
  EXPECT_TRUE(panel().AddItem("/m/a.mp4", false));  // addable again
}

TEST_F(PlayListPanelTest, PositionsAroundTheCurrentPath) {
  for (const char* path : {"/m/a.mp4", "/m/b.mp4", "/m/c.mp4"}) panel().AddItem(path, false);
  const struct {
    const char* current;
    int index;
    const char* next;
    const char* prev;
  } cases[] = {
      {"/m/a.mp4", 0, "/m/b.mp4", ""},
      {"/m/b.mp4", 1, "/m/c.mp4", "/m/a.mp4"},
      {"/m/c.mp4", 2, "", "/m/b.mp4"},
      {"/m/B.mp4", -1, "", ""},  // case counts here
      {"/m/x.mp4", -1, "", ""},
  };
  for (const auto& c : cases) {
    set_current(c.current);
    EXPECT_EQ(panel().GetCurrentIndex(), c.index) << c.current;
    EXPECT_EQ(panel().GetNextOfCurrent(), c.next) << c.current;
    EXPECT_EQ(panel().GetPrevOfCurrent(), c.prev) << c.current;
  }
  EXPECT_EQ(panel().GetFirstItem(), "/m/a.mp4");
  EXPECT_EQ(panel().GetLastItem(), "/m/c.mp4");
  EXPECT_EQ(panel().GetItemPath(-1), "");
  EXPECT_EQ(panel().GetItemPath(3), "");
}

TEST_F(PlayListPanelTest, NextItemByPlayMode) {
  for (const char* path : {"/m/a.mp4", "/m/b.mp4", "/m/c.mp4"}) panel().AddItem(path, false);
  const struct {
    int mode;
    const char* current;
    const char* next;
  } cases[] = {
      {0, "/m/a.mp4", "/m/b.mp4"}, {0, "/m/c.mp4", ""},        {0, "/m/x.mp4", ""},
      {1, "/m/c.mp4", "/m/a.mp4"}, {1, "/m/x.mp4", "/m/a.mp4"}, {3, "/m/a.mp4", ""},
      {4, "/m/b.mp4", "/m/b.mp4"}, {4, "/m/x.mp4", "/m/x.mp4"},  // a removed path still repeats
      {9, "/m/a.mp4", ""},
  };
  for (const auto& c : cases) {
    set_mode(c.mode);
    set_current(c.current);
    EXPECT_EQ(panel().GetNextItem(), c.next) << c.mode << " " << c.current;
  }
  // Random: never the playing row while there are others.
  set_mode(2);
  set_current("/m/b.mp4");
  for (int i = 0; i < 50; ++i) EXPECT_NE(panel().GetNextItem(), "/m/b.mp4");
  panel().ClearList();
  EXPECT_EQ(panel().GetNextItem(), "");
  panel().AddItem("/m/only.mp4", false);
  set_current("/m/only.mp4");
  EXPECT_EQ(panel().GetNextItem(), "/m/only.mp4");
}

TEST_F(PlayListPanelTest, FailingFilesAreNotReplayedForEver) {
  for (const char* path : {"/m/a.mp4", "/m/b.mp4", "/m/c.mp4"}) panel().AddItem(path, false);
  // The main window marks a failed play, then asks for the next item.
  auto fail = [&](const char* path) {
    set_current(path);
    panel().SetItemError(path, true);
    return panel().GetNextItem();
  };
  set_mode(1);
  EXPECT_EQ(fail("/m/c.mp4"), "/m/a.mp4");
  EXPECT_EQ(fail("/m/a.mp4"), "/m/b.mp4");
  EXPECT_EQ(fail("/m/b.mp4"), "");  // every row failed: play stops
  set_mode(2);
  EXPECT_EQ(panel().GetNextItem(), "");
  set_mode(0);
  EXPECT_EQ(panel().GetNextItem(), "");
  // A row added changes the list: the rows that failed may play again (a
  // disk plugged in again), in order from the current one.
  panel().AddItem("/m/d.mp4", false);
  EXPECT_EQ(panel().GetNextItem(), "/m/c.mp4");
  EXPECT_EQ(fail("/m/c.mp4"), "/m/d.mp4");
  EXPECT_EQ(fail("/m/d.mp4"), "");  // the end of the list

  // One play opens (its error mark is cleared): the road moves on from it,
  // and passes over the rows that failed, back to it.
  set_mode(1);
  panel().SetItemError("/m/a.mp4", false);
  set_current("/m/a.mp4");
  EXPECT_EQ(panel().GetNextItem(), "/m/b.mp4");
  EXPECT_EQ(fail("/m/b.mp4"), "/m/a.mp4");

  // Repeating one file does not retry it when it failed.
  set_mode(4);
  EXPECT_EQ(fail("/m/c.mp4"), "");
  panel().SetItemError("/m/c.mp4", false);
  EXPECT_EQ(panel().GetNextItem(), "/m/c.mp4");
}

TEST_F(PlayListPanelTest, RowStatesAndMarksFollowThePlay) {
  const QString a = media("a.mp4"), b = media("b.mp4");
  const QString gone = QString::fromStdString(dir_ / "gone.mp4");
  const QString later = QString::fromStdString(dir_ / "later.mp4");
  for (const QString& path : {a, b, gone, later}) panel().AddItem(path, false);
  CVLPlayListItem* row_b = row_widget(1);
  auto* name_b = row_b->findChild<QLabel*>("Label_Item_Name");
  auto* playing_b = row_b->findChild<QLabel*>("Label_Item_Playing");
  EXPECT_EQ(row_b->property("state").toString(), "none");
  EXPECT_FALSE(playing_b->isEnabled());

  set_current(b);
  panel().UpdateItemStates(1);
  EXPECT_EQ(panel().GetItemState(1), 1);
  EXPECT_EQ(row_b->property("state").toString(), "playing");
  EXPECT_EQ(name_b->property("state").toString(), "playing");
  EXPECT_TRUE(playing_b->isEnabled());
  panel().UpdateItemStates(2);  // paused: still the playing look
  EXPECT_EQ(row_b->property("state").toString(), "playing");
  panel().UpdateItemStates(0);
  EXPECT_EQ(panel().GetItemState(1), 0);
  EXPECT_EQ(row_b->property("state").toString(), "none");
  EXPECT_FALSE(playing_b->isEnabled());

  // A file that is missing when it plays.
  set_current(gone);
  panel().UpdateItemStates(1);
  CVLPlayListItem* row_gone = row_widget(2);
  EXPECT_EQ(row_gone->property("state").toString(), "inexist");
  EXPECT_EQ(row_gone->findChild<QLabel*>("Label_Item_Name")->property("state").toString(), "inexist");
  EXPECT_EQ(row_b->property("state").toString(), "none");

  // Missing when its row was built, there when it plays: the name keeps the
  // missing look.
  media("later.mp4");
  set_current(later);
  panel().UpdateItemStates(1);
  CVLPlayListItem* row_later = row_widget(3);
  EXPECT_EQ(row_later->property("state").toString(), "playing");
  EXPECT_EQ(row_later->findChild<QLabel*>("Label_Item_Name")->property("state").toString(), "inexist");

  // The error mark.
  panel().SetItemError(a, true);
  EXPECT_TRUE(row_widget(0)->IsError());
  EXPECT_TRUE(panel().IsItemError(0));
  panel().SetItemError(a, false);
  EXPECT_FALSE(row_widget(0)->IsError());
}

TEST_F(PlayListPanelTest, ALongNameIsElidedWithItsToolTip) {
  const QString name = "一个非常非常长的电影文件名称_with_a_long_latin_tail_part_2.mkv";
  CVLPlayListItem row("/m/" + name);
  row.resize(200, 35);
  row.show();
  auto* label = row.findChild<QLabel*>("Label_Item_Name");
  ASSERT_TRUE(qt_eventually([&] { return label->text() != name && !label->text().isEmpty(); }));
  EXPECT_TRUE(label->text().endsWith(QChar(0x2026)));
  EXPECT_EQ(row.toolTip(), name);
  row.resize(1200, 35);
  ASSERT_TRUE(qt_eventually([&] { return label->text() == name; }));
  EXPECT_EQ(row.toolTip(), "");
}

// A name whose bytes are not UTF-8 (GBK) reads with a replacement character
// for each such byte, and its file is found: the row plays, not "missing".
TEST_F(PlayListPanelTest, ANameThatIsNotUtf8ShowsReadablyAndItsFileIsFound) {
  const QString path = media("\xB2\xE2\xCA\xD4 片.mp4");
  panel().AddItem(path, false);
  set_current(path);
  panel().UpdateItemStates(1);
  EXPECT_EQ(panel().GetItemState(0), CVLPlayListItem::StatePlaying);
  CVLPlayListItem* row = row_widget(0);
  auto* label = row->findChild<QLabel*>("Label_Item_Name");
  ASSERT_TRUE(qt_eventually([&] { return !label->text().isEmpty(); }));
  EXPECT_EQ(label->text(), QString(4, QChar::ReplacementCharacter) + " 片.mp4");
  EXPECT_EQ(label->property("state").toString(), "playing");
}

TEST_F(PlayListPanelTest, TheDeleteButtonOfTheRowUnderThePointerRemovesIt) {
  // The pointer stays where an earlier test on the display left it: away
  // from the panel first, so that no row starts under it.
  const QRect away = panel().window()->frameGeometry();
  ASSERT_TRUE(velor_test::xdotool({"mousemove", QString::number(away.right() + 40), QString::number(away.bottom() + 40)}));
  for (const char* path : {"/m/a.mp4", "/m/b.mp4", "/m/c.mp4"}) panel().AddItem(path, false);
  set_current("/m/b.mp4");
  CVLPlayListItem* row = row_widget(1);
  auto* button = row->findChild<QPushButton*>("BTN_Item_Delete");
  EXPECT_FALSE(button->isEnabled());
  ASSERT_TRUE(velor_test::xdotool({"mousemove", QString::number(row_center(1).x()),
                                   QString::number(row_center(1).y())}));
  ASSERT_TRUE(qt_eventually([&] { return button->isEnabled(); }));  // shown on hover
  // A plain click and a right click change nothing.
  ASSERT_TRUE(velor_test::click_at(row_center(0)));
  ASSERT_TRUE(velor_test::xdotool({"click", "3"}));
  EXPECT_EQ(rows(), QStringList({"/m/a.mp4", "/m/b.mp4", "/m/c.mp4"}));

  row = row_widget(1);
  button = row->findChild<QPushButton*>("BTN_Item_Delete");
  ASSERT_TRUE(velor_test::xdotool({"mousemove", QString::number(row_center(1).x()),
                                   QString::number(row_center(1).y())}));
  ASSERT_TRUE(qt_eventually([&] { return button->isEnabled(); }));
  ASSERT_TRUE(velor_test::click_at(button->mapToGlobal(button->rect().center())));
  ASSERT_TRUE(qt_eventually([&] { return panel().GetCount() == 2; }));
  EXPECT_EQ(rows(), QStringList({"/m/a.mp4", "/m/c.mp4"}));
  // The deleted row was the playing one: nothing is next to it now.
  EXPECT_EQ(panel().GetNextOfCurrent(), "");
  EXPECT_EQ(panel().GetPrevOfCurrent(), "");
  EXPECT_FALSE(panel().Contains("/m/b.mp4"));
}

TEST_F(PlayListPanelTest, DraggingARowReordersThePlayOrder) {
  for (const char* path : {"/m/a.mp4", "/m/b.mp4", "/m/c.mp4", "/m/d.mp4"}) panel().AddItem(path, false);
  row_widget(3);
  // Press on the first row and pull: the view starts a drag and runs its own
  // event loop, from which the rest of the move and the drop are made.
  auto* list = panel().findChild<CVLListCtrlWidget*>();
  const QPoint from = row_center(0), to = row_center(2) + QPoint(0, 10);
  auto move_to = [](const QPoint& p) {
    return velor_test::xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())});
  };
  bool dropped = false;
  velor_test::when_ready([&] { return list->findChild<QDrag*>() != nullptr; },
                         [&] {
                           for (int step = 1; step <= 8; ++step) EXPECT_TRUE(move_to(from + (to - from) * step / 8));
                           EXPECT_TRUE(velor_test::xdotool({"mouseup", "1"}));
                           dropped = true;
                         });
  ASSERT_TRUE(move_to(from));
  ASSERT_TRUE(velor_test::xdotool({"mousedown", "1"}));
  for (int pull = 1; pull <= 3 && !dropped; ++pull) ASSERT_TRUE(move_to(from + QPoint(0, 4 * pull)));
  ASSERT_TRUE(qt_eventually([&] { return panel().GetItemPath(0) != "/m/a.mp4"; }));
  EXPECT_EQ(rows(), QStringList({"/m/b.mp4", "/m/c.mp4", "/m/a.mp4", "/m/d.mp4"}));
  set_current("/m/c.mp4");
  EXPECT_EQ(panel().GetNextOfCurrent(), "/m/a.mp4");
  panel().SavePlayList();
  std::vector<play_list_entry> saved;
  ASSERT_TRUE(read_play_list_file(play_list_file_path(), saved));
  ASSERT_EQ(saved.size(), 4u);
  EXPECT_EQ(saved[2].name, "/m/a.mp4");
}

TEST_F(PlayListPanelTest, ThePlayModeMenuSetsTheModeAndTheButtonText) {
  auto* button = panel().findChild<QPushButton*>("BTN_Playmodel");
  EXPECT_EQ(button->text(), "顺序播放");
  EXPECT_FALSE(panel().IsPlayModeMenuVisible());
  // While the menu runs modally, pick its third entry.
  velor_test::when_ready([&] { return panel().IsPlayModeMenuVisible(); },
                         [&] {
                           auto* menu = panel().findChild<QMenu*>("player_playOrder_menu");
                           ASSERT_NE(menu, nullptr);
                           const QList<QAction*> actions = menu->actions();
                           ASSERT_EQ(actions.size(), 5);
                           EXPECT_TRUE(actions[0]->isChecked());
                           EXPECT_EQ(actions[2]->text(), "随机播放");
                           EXPECT_TRUE(velor_test::click_at(menu->mapToGlobal(menu->actionGeometry(actions[2]).center())));
                         });
  ASSERT_TRUE(velor_test::click_at(button->mapToGlobal(button->rect().center())));
  ASSERT_TRUE(qt_eventually([&] { return CVLSettingCfg::instance().VideoPlayMode == 2; }));
  EXPECT_EQ(button->text(), "随机播放");
  EXPECT_FALSE(panel().IsPlayModeMenuVisible());

  set_mode(4);
  panel().UpdatePlayModeText();
  EXPECT_EQ(button->text(), "单个循环");
  set_mode(7);
  panel().UpdatePlayModeText();
  EXPECT_EQ(button->text(), "单个循环");
}

TEST_F(PlayListPanelTest, TheAddButtonAppendsTheChosenFilesAndRemembersTheirFolder) {
  const QString a = media("a.mp4"), b = media("b.mkv");
  media("notes.txt");
  panel().AddItem(b, false);
  CVLSettingCfg::instance().LastOpenDir = QString::fromStdString(dir_.path());
  QStringList filters;
  QString title;
  QFileDialog* dialog = nullptr;
  velor_test::when_ready(
      [&] { return (dialog = velor_test::exposed_top_level<QFileDialog>()) != nullptr; },
      [&] {
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        dialog->activateWindow();
        ASSERT_TRUE(qt_eventually([&] { return dialog->isActiveWindow(); }));
        velor_test::type_name_and_accept(dialog, "\"b.mkv\" \"a.mp4\"", {"a.mp4", "b.mkv"});
      });
  auto* button = panel().findChild<QPushButton*>("BTN_AddFile");
  ASSERT_TRUE(velor_test::click_at(button->mapToGlobal(button->rect().center())));
  ASSERT_TRUE(qt_eventually([&] { return panel().GetCount() == 2; }));
  EXPECT_EQ(rows(), QStringList({b, a}));  // b was there; only a is new
  EXPECT_EQ(title, "打开视频文件");
  ASSERT_EQ(filters.size(), 2);
  // Blanks between the patterns, as Qt's filter reads them.
  EXPECT_TRUE(filters[0].startsWith("All video formats(*.flv *.mp4 *.vlx ")) << filters[0].toStdString();
  EXPECT_EQ(filters[1], "所有文件(*.*)");
  EXPECT_EQ(CVLSettingCfg::instance().LastOpenDir, QString::fromStdString(dir_.path()));
}

TEST_F(PlayListPanelTest, RowWidgetsExistOnlyAroundWhatIsOnScreen) {
  for (int i = 0; i < 3000; ++i) panel().AddItem(QString("/m/%1.mp4").arg(i), false);
  panel().SetItemError("/m/0.mp4", true);
  ASSERT_NE(row_widget(0), nullptr);
  EXPECT_TRUE(row_widget(0)->IsError());
  EXPECT_LT(panel().findChildren<CVLPlayListItem*>().size(), 40);

  QScrollBar* bar = panel().findChild<CVLListCtrlWidget*>()->verticalScrollBar();
  bar->setValue(bar->maximum());
  ASSERT_NE(row_widget(2999), nullptr);
  EXPECT_EQ(row_widget(2999)->GetPath(), "/m/2999.mp4");
  ASSERT_TRUE(qt_eventually([&] { return panel().GetItemWidget(0) == nullptr; }));
  ASSERT_TRUE(qt_eventually([&] { return panel().findChildren<CVLPlayListItem*>().size() < 40; }));
  // Built again, a row shows what it keeps.
  bar->setValue(0);
  ASSERT_NE(row_widget(0), nullptr);
  EXPECT_TRUE(row_widget(0)->IsError());
}

TEST_F(PlayListPanelTest, TheFileIsLoadedAtStartAndSavedWithMarksEvenWhenHidden) {
  ASSERT_TRUE(write_play_list_file(play_list_file_path(), {{"/m/a.mp4", false},
                                                           {"", true},
                                                           {"/m/b.mp4", true},
                                                           {"/M/A.mp4", true},
                                                           {"/m/c.mp4", false}}));
  EXPECT_EQ(rows(), QStringList({"/m/a.mp4", "/m/b.mp4", "/m/c.mp4"}));
  EXPECT_FALSE(panel().IsItemError(0));
  EXPECT_TRUE(panel().IsItemError(1));
  EXPECT_TRUE(panel().LoadPlayList());  // a second load adds nothing new

  panel().AddItem("/m/d.mp4", false);
  panel().SetItemError("/m/c.mp4", true);
  panel().hide();
  QFile::remove(play_list_file_path());
  QDir(QString::fromStdString(dir_ / "data")).removeRecursively();  // the folder is made again
  panel().SavePlayList();
  std::vector<play_list_entry> saved;
  ASSERT_TRUE(read_play_list_file(play_list_file_path(), saved));
  ASSERT_EQ(saved.size(), 4u);
  EXPECT_EQ(saved[2].name, "/m/c.mp4");
  EXPECT_TRUE(saved[2].error);
  EXPECT_TRUE(saved[1].error);
  EXPECT_FALSE(saved[3].error);

  panel().ClearList();  // as at exit with ClearListOnClose
  panel().SavePlayList();
  ASSERT_TRUE(read_play_list_file(play_list_file_path(), saved = {}));
  EXPECT_TRUE(saved.empty());
}

// The list takes rows while its saved text stays within the bound the file
// is read back with: the row that reaches the bound is taken, the rows past
// it are not, with one message for all refused at once; a row removed makes
// room again, and the list saved at the exit reads back whole.
TEST_F(PlayListPanelTest, AListAtItsBoundTakesNoMoreRowsAndSaysSo) {
  const std::vector<QString> names = velor_test::names_filling_the_play_list();
  for (const QString& n : names) ASSERT_TRUE(panel().AddItem(n, false));
  EXPECT_EQ(panel().GetCount(), int(names.size()));

  QStringList messages;
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<CVLMsgBox*>(w);
      if (!box || !box->isVisible()) continue;
      messages << box->findChild<QLabel*>("Label_MsgContent")->text();
      box->done(CVLMsgBox::ResultYes);
    }
  });
  watcher.start(20);
  EXPECT_FALSE(panel().AddItem("/m/a.mp4", false));
  EXPECT_FALSE(panel().AddItem("/m/b.mp4", false));
  EXPECT_TRUE(panel().AddItem(names.front(), false)) << "a row already listed is no new row";
  EXPECT_EQ(panel().GetCount(), int(names.size()));
  ASSERT_TRUE(qt_eventually([&] { return !messages.isEmpty(); }));
  // A second message would have been asked for before this.
  bool turned = false;
  QTimer::singleShot(0, [&] { turned = true; });
  ASSERT_TRUE(qt_eventually([&] { return turned; }));
  EXPECT_EQ(messages, QStringList{"播放列表已满，其余文件没有加入播放列表。"});

  ASSERT_TRUE(QMetaObject::invokeMethod(&panel(), "OnBnClickedBtnDelItem", Q_ARG(QString, names[1])));
  EXPECT_TRUE(panel().AddItem("/m/a.mp4", false)) << "room again";
  panel().SavePlayList();
  std::vector<play_list_entry> saved;
  ASSERT_TRUE(read_play_list_file(play_list_file_path(), saved));
  EXPECT_EQ(saved.size(), names.size());
  EXPECT_EQ(saved.back().name, "/m/a.mp4");
  watcher.stop();
  EXPECT_EQ(messages.size(), 1);
}

TEST_F(PlayListPanelTest, ADamagedFileGivesAnEmptyList) {
  QDir().mkpath(QString::fromStdString(dir_ / "data/vudeduvizi"));
  QFile file(play_list_file_path());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("{\"list\": [{\"name\": \"/m/a.mp4\"");
  file.close();
  EXPECT_EQ(panel().GetCount(), 0);
  EXPECT_FALSE(panel().LoadPlayList());
}

}  // namespace

namespace {

// The panel and its rows hand their buttons a focus-free style of their own;
// deleting the shown window under a style sheet must not leave a button with
// a style that is already gone.
TEST_F(PlayListPanelTest, APanelDeletedWhileShownUnderAStyleSheet) {
  const QString old = qApp->styleSheet();
  qApp->setStyleSheet("QPushButton{border:1px solid red;} QLabel{color:#f00;}");
  for (const char* path : {"/m/a.mp4", "/m/b.mkv"}) EXPECT_TRUE(panel().AddItem(path, false));
  panel().SetItemError("/m/b.mkv", true);
  QApplication::processEvents();
  panel_.reset();
  qApp->setStyleSheet(old);
}

}  // namespace
