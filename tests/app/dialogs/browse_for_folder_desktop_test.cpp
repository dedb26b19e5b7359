// The folder picker, driven with the keyboard as a person would.
#include "app/dialogs/browse_for_folder.h"
#include "tests/app/support/qt_app.h"
#include "tests/app/support/file_dialog_input.h"
#include "tests/app/support/qt_input.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QScopeGuard>
#include <QTimer>
#include <QWindow>

namespace {

// Runs the xdotool commands on the picker once it is on screen, then `then`.
void answer_picker(const QList<QStringList>& commands, QString* title,
                   std::function<void(QFileDialog*)> then = {}) {
  QTimer::singleShot(0, [commands, title, then] {
    QFileDialog* dialog = nullptr;
    // A failed step closes the picker, so the test ends instead of waiting for ever.
    const auto close_on_failure = qScopeGuard([&] {
      if (dialog && dialog->isVisible() && testing::Test::HasFatalFailure()) dialog->reject();
    });
    ASSERT_TRUE(velor_test::qt_eventually([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if ((dialog = qobject_cast<QFileDialog*>(w)) && dialog->isVisible() && dialog->windowHandle()->isExposed())
          return true;
      return false;
    }));
    *title = dialog->windowTitle();
    dialog->activateWindow();
    ASSERT_TRUE(velor_test::qt_eventually([&] { return dialog->isActiveWindow(); }));
    for (const QStringList& command : commands) EXPECT_TRUE(velor_test::xdotool(command));
    if (then) then(dialog);
  });
}

TEST(BrowseForFolderTest, GivesTheChosenFolderOrNothingWhenCancelled) {
  velor_test::qt_widget_app();
  velor_test::Temp_Folder dir;
  const QString folder = QString::fromStdString(dir / "videos");
  ASSERT_TRUE(QDir().mkpath(folder));
  QWidget owner;
  owner.show();

  QString path = "unchanged", title;
  answer_picker({{"key", "Escape"}}, &title);
  EXPECT_EQ(browse_for_folder(owner.winId(), path), 0);
  EXPECT_EQ(path, "unchanged");
  EXPECT_EQ(title, "请选择您的视频文件夹");

  // As a person would: in the folder that holds it, type the name and press Return.
  answer_picker({}, &title, [&dir](QFileDialog* dialog) {
    dialog->setDirectory(QString::fromStdString(dir.path()));
    velor_test::type_name_and_accept(dialog, "videos", {"videos"});
  });
  EXPECT_EQ(browse_for_folder(0, path, "选择"), 1);
  EXPECT_EQ(path, folder);
  EXPECT_EQ(title, "选择");
}

}  // namespace
