// The search panel hands the text to the desktop client as one argument of a
// program started without a shell: a recording stand-in client shows what
// arrived, and hostile texts run nothing.
#include "app/dialogs/search_panel.h"

#include "services/reg_edit.h"
#include "tests/app/support/qt_app.h"
#include "tests/app/support/qt_input.h"
#include "tests/support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using velor_test::qt_eventually;

QString read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class SearchPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    // The stand-in client records its folder and arguments, and nothing else.
    ASSERT_TRUE(QDir().mkpath(folder_));
    std::ofstream(client_.toStdString()) << "#!/bin/sh\n"
                                            "dir=$(dirname \"$0\")\n"
                                            "pwd > \"$dir/cwd.tmp\"\n"
                                            "echo $# > \"$dir/argc.tmp\"\n"
                                            "printf '%s' \"$1\" > \"$dir/arg.tmp\"\n"
                                            "mv \"$dir/arg.tmp\" \"$dir/arg\"; mv \"$dir/argc.tmp\" \"$dir/argc\"; "
                                            "mv \"$dir/cwd.tmp\" \"$dir/cwd\"\n";
    QFile::setPermissions(client_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    set_client_path(client_.toStdWString());
    owner_.setGeometry(200, 150, 800, 500);
    owner_.show();
    panel_ = new CVLSearchPanel(&owner_);
  }
  void TearDown() override { delete panel_; }

  static void set_client_path(const std::wstring& path) {
    RegEdit key(platform::reg_current_user, L"Software\\Velor\\VelorClient", true);
    ASSERT_TRUE(key.SetString(L"Path", path));
  }
  QLineEdit* edit() { return panel_->findChild<QLineEdit*>("Edit_ContentSearch"); }
  QPushButton* button() { return panel_->findChild<QPushButton*>("BTN_ContentSearch"); }
  bool click_search() { return velor_test::click_at(button()->mapToGlobal(button()->rect().center())); }
  void show_panel() {
    // A panel that a search just hid is shown again only once it lost the
    // focus: Qt takes that late focus-out for one of the new showing, and a
    // click in the meantime neither activates the panel nor keeps the
    // button's press (a person cannot click again that fast).
    ASSERT_TRUE(qt_eventually([&] { return panel_->isVisible() || !panel_->isActiveWindow(); }));
    panel_->ShowPanel(true);
    ASSERT_TRUE(qt_eventually([&] { return panel_->windowHandle()->isExposed(); }));
  }
  // What the client received for one search made through the panel.
  QString search(const QString& text) {
    QFile::remove(folder_ + "/arg");
    show_panel();
    edit()->setText(text);
    EXPECT_TRUE(click_search());
    EXPECT_TRUE(qt_eventually([&] { return QFile::exists(folder_ + "/cwd"); }));
    EXPECT_FALSE(panel_->isVisible());
    EXPECT_EQ(read(folder_ + "/argc").trimmed(), "1");
    EXPECT_EQ(read(folder_ + "/cwd").trimmed(), folder_);
    QFile::remove(folder_ + "/cwd");
    return read(folder_ + "/arg");
  }

  QApplication& app_ = velor_test::qt_widget_app();
  velor_test::Temp_Folder dir_;
  velor_test::Scoped_Env registry_{"VELOR_REGISTRY_DIR", dir_ / "registry"};
  const QString folder_ = QString::fromStdString(dir_ / "Velor Client");  // a blank in the path
  const QString client_ = folder_ + "/client";
  QWidget owner_;
  CVLSearchPanel* panel_ = nullptr;
};

TEST_F(SearchPanel, ShowsUnderTheTitleBarWithAnEmptyEdit) {
  show_panel();
  EXPECT_EQ(panel_->pos(), QPoint(200 + 800 - 375, 150 + 35));
  EXPECT_EQ(panel_->size(), QSize(362, 58));
  EXPECT_TRUE(edit()->text().isEmpty());
  // An empty search only puts the focus into the edit.
  ASSERT_TRUE(click_search());
  EXPECT_TRUE(qt_eventually([&] { return edit()->hasFocus(); }));
  EXPECT_TRUE(panel_->isVisible());
  EXPECT_FALSE(QFile::exists(folder_ + "/arg"));
  panel_->ShowPanel(false);
  EXPECT_FALSE(panel_->isVisible());
}

TEST_F(SearchPanel, TheTextReachesTheClientAsOneArgumentAndRunsNothing) {
  // Typed as a person types it.
  show_panel();
  ASSERT_TRUE(velor_test::click_at(edit()->mapToGlobal(edit()->rect().center())));
  ASSERT_TRUE(qt_eventually([&] { return edit()->hasFocus(); }));
  ASSERT_TRUE(velor_test::xdotool({"type", "--delay", "1", "\"; touch pwned; \""}));
  ASSERT_TRUE(qt_eventually([&] { return edit()->text() == "\"; touch pwned; \""; }));
  ASSERT_TRUE(click_search());
  ASSERT_TRUE(qt_eventually([&] { return QFile::exists(folder_ + "/cwd"); }));
  EXPECT_EQ(read(folder_ + "/arg"), "ezo://|search|\"; touch pwned; \"|");
  QFile::remove(folder_ + "/cwd");

  const QString hostile[] = {"$(id)", "`touch pwned`", "a b\tc", "abc", "搜索 片名", QString(5000, 'x') + "$(id)"};
  for (const QString& text : hostile) EXPECT_EQ(search(text), "ezo://|search|" + text + "|");
  EXPECT_FALSE(QFile::exists(folder_ + "/pwned"));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(dir_ / "pwned")));
}

TEST_F(SearchPanel, WithoutAClientOrItsFolderNothingStarts) {
  for (const std::wstring& path : {std::wstring(), std::wstring(L"client-without-folder")}) {
    set_client_path(path);
    show_panel();
    edit()->setText("abc");
    ASSERT_TRUE(click_search());
    EXPECT_TRUE(qt_eventually([&] { return !panel_->isVisible(); }));
    EXPECT_FALSE(LaunchClientSearch("abc"));
  }
  EXPECT_FALSE(QFile::exists(folder_ + "/arg"));
}

}  // namespace
