// The folder-add dialog: what a search finds, closing it during a search, and
// a worker that outlives the dialog.
#include "app/playlist/dir_add_progress_dlg.h"
#include "services/folder_scan.h"
#include "tests/app/support/qt_app.h"
#include "tests/app/support/qt_input.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QWindow>

#include <condition_variable>
#include <mutex>
#include <unistd.h>

namespace {

using velor_test::qt_eventually;

class DirAddTest : public testing::Test {
 protected:
  void SetUp() override { velor_test::qt_widget_app(); }
  void TearDown() override { CVLDirAddProgressDlg::SetFolderSearch(nullptr); }

  QString folder(const std::string& name) {
    const QString path = QString::fromStdString(dir_ / name);
    QDir().mkpath(path);
    return path;
  }
  void file(const std::string& name) {
    QFile f(QString::fromStdString(dir_ / name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  QString path(const std::string& name) const { return QString::fromStdString(dir_ / name); }

  // Clicks a button of the dialog once it is on screen.
  static void click_when_shown(CVLDirAddProgressDlg& dialog, const char* button) {
    QTimer::singleShot(0, [&dialog, button] {
      ASSERT_TRUE(qt_eventually([&] { return dialog.isVisible() && dialog.windowHandle()->isExposed(); }));
      auto* target = dialog.findChild<QPushButton*>(button);
      ASSERT_NE(target, nullptr);
      EXPECT_TRUE(velor_test::click_at(target->mapToGlobal(target->rect().center())));
    });
  }

  velor_test::Temp_Folder dir_;
};

TEST_F(DirAddTest, TheSearchEndsTheDialogWithTheMediaFilesFound) {
  folder("empty");
  folder("media/sub");
  file("media/a.mkv");
  file("media/notes.txt");
  file("media/b.MKV");
  file("media/sub/c.flv");
  file("media/.hidden.mp4");
  file("media/movie.rm");
  file("media/movie.r");
  const struct {
    const char* name;
    std::vector<QString> dirs;
    std::vector<QString> files;
  } cases[] = {
      {"no media", {folder("empty")}, {}},
      {"media in a tree, extensions in any case",
       {folder("media")},
       {path("media/a.mkv"), path("media/b.MKV"), path("media/movie.rm"), path("media/sub/c.flv")}},
      {"empty and missing folders are passed over",
       {"", path("missing"), folder("media/sub")},
       {path("media/sub/c.flv")}},
  };
  for (const auto& c : cases) {
    CVLDirAddProgressDlg dialog(c.dirs);
    EXPECT_EQ(dialog.exec(), 1024) << c.name;
    EXPECT_EQ(dialog.GetFiles(), c.files) << c.name;
  }
}

TEST_F(DirAddTest, ALoopOfLinksEnds) {
  folder("tree/a/b");
  file("tree/a/b/x.mp4");
  ASSERT_EQ(symlink("../..", (dir_ / "tree/a/b/up").c_str()), 0);
  ASSERT_EQ(symlink(path("tree").toUtf8().constData(), (dir_ / "tree/a/self").c_str()), 0);
  CVLDirAddProgressDlg dialog({path("tree")});
  EXPECT_EQ(dialog.exec(), 1024);
  EXPECT_EQ(dialog.GetFiles(), std::vector<QString>{path("tree/a/b/x.mp4")});
}

TEST_F(DirAddTest, ClosingDuringTheSearchGivesNoFiles) {
  // A search that has found files and goes on until it is told to stop.
  CVLDirAddProgressDlg::SetFolderSearch([](const std::wstring& folder, const std::wstring&, bool,
                                           std::vector<std::wstring>& out, const std::atomic<bool>* stop) {
    out.push_back(folder + L"/found.mp4");
    while (!stop->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
  });
  for (const char* button : {"BTN_Cancel", "BTN_Close"}) {
    CVLDirAddProgressDlg dialog({folder("media")});
    click_when_shown(dialog, button);
    QElapsedTimer shown;
    shown.start();
    EXPECT_EQ(dialog.exec(), 4194304) << button;
    EXPECT_TRUE(dialog.GetFiles().empty()) << button;
    // The bar counts the seconds the dialog was open, nothing more.
    EXPECT_LE(dialog.findChild<QSlider*>("DirAddProgress_Slider")->value(), shown.elapsed() / 1000) << button;
  }
  // Esc closes it the same way.
  CVLDirAddProgressDlg dialog({folder("media")});
  QTimer::singleShot(0, [&dialog] {
    ASSERT_TRUE(qt_eventually([&] { return dialog.isVisible() && dialog.windowHandle()->isExposed(); }));
    dialog.activateWindow();
    ASSERT_TRUE(qt_eventually([&] { return dialog.isActiveWindow(); }));
    EXPECT_TRUE(velor_test::xdotool({"key", "Escape"}));
  });
  EXPECT_EQ(dialog.exec(), 4194304);
}

TEST_F(DirAddTest, AWorkerThatOutlivesTheDialogTouchesNothingOfIt) {
  // A search stuck in the file system: it ignores the stop flag until the
  // test lets it go, long after the dialog is gone.
  struct gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    bool returned = false;
  };
  auto g = std::make_shared<gate>();
  CVLDirAddProgressDlg::SetFolderSearch([g](const std::wstring& folder, const std::wstring&, bool,
                                            std::vector<std::wstring>& out, const std::atomic<bool>*) {
    std::unique_lock<std::mutex> lock(g->mutex);
    g->changed.wait(lock, [&] { return g->open; });
    out.assign(1000, folder + L"/late.mp4");
    g->returned = true;
    g->changed.notify_all();
    return true;
  });
  {
    CVLDirAddProgressDlg dialog({folder("a"), folder("b")});
    click_when_shown(dialog, "BTN_Close");
    EXPECT_EQ(dialog.exec(), 4194304);  // after at most a second's wait
    EXPECT_TRUE(dialog.GetFiles().empty());
  }
  // The next dialog runs its own search undisturbed.
  CVLDirAddProgressDlg::SetFolderSearch(nullptr);
  CVLDirAddProgressDlg next({folder("c")});
  file("c/next.mp4");

  std::unique_lock<std::mutex> lock(g->mutex);
  g->open = true;
  g->changed.notify_all();
  ASSERT_TRUE(g->changed.wait_for(lock, std::chrono::seconds(10), [&] { return g->returned; }));
  lock.unlock();
  EXPECT_EQ(next.exec(), 1024);
  EXPECT_EQ(next.GetFiles(), std::vector<QString>{path("c/next.mp4")});
  // Whatever the abandoned worker posts later reaches nobody.
  qt_eventually([] { return false; }, 200);
}

}  // namespace
