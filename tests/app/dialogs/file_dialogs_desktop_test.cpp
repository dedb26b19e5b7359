// The player's file and folder dialogs over a folder of names that are not
// UTF-8 (GBK names, as archives made on a Chinese Windows unpack): every file
// and folder is listed, under either filter, with U+FFFD for each stray byte,
// in the list, the details and the name box's completer; the one chosen comes
// back byte for byte. Sizes and dates are Chinese and the dates show whole.
#include "app/dialogs/file_dialogs.h"

#include "app/dialogs/open_media_files.h"
#include "app/entry/qt_texts.h"
#include "app/media/file_names.h"
#include "tests/app/support/file_dialog_input.h"
#include "tests/app/support/qt_app.h"
#include "tests/support/temp_folder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QScopeGuard>
#include <QStyle>
#include <QTreeView>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

namespace {

using velor_test::qt_eventually;

const std::string kTest = "\xB2\xE2\xCA\xD4";   // 测试 in GBK
const std::string kHello = "\xC4\xE3\xBA\xC3";  // 你好
// It ends the name of the subfolder that SetUp makes, so the unfinished sequence also stands at
// the very end of a name, with no byte after it.
const std::string kMiddle = "\xD6\xD0";         // 中: ends in a byte that begins a UTF-8 sequence

// gtest builds a new fixture for each test, so every test starts from its own folder with four
// files and one subfolder and may add to it. Names live in two forms here: the raw bytes, used to
// create files and to check what a dialog returned, and the text from Shown, used to find an entry
// in a dialog.
class FileDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    velor::LoadQtChineseTexts(velor_test::qt_widget_app());
    // Each file holds a single byte, which the size check in the last test counts on. The text
    // file is there to be left out by the media filter.
    for (const std::string& name : {kTest + ".mp4", kHello + " world.mp4", std::string("plain.mp4"), std::string("notes.txt")})
      std::ofstream(folder_ / name) << "x";
    // The name goes to the system call as raw bytes. A failure here is fatal, so the test body
    // does not run without the subfolder.
    ASSERT_EQ(mkdir((folder_ / ("sub" + kMiddle)).c_str(), 0700), 0);
  }
  QString Folder() const { return QString::fromStdString(folder_.path()); }
  QString Path(const std::string& name) const { return velor::PathFromBytes(folder_ / name); }
  static QString Shown(const std::string& name) { return velor::ReadableName(velor::PathFromBytes(name)); }
  // The views may list in another order than the tests write, so both sides are sorted before they
  // are compared. A missing or doubled name still shows as a difference.
  static QStringList Sorted(QStringList names) {
    names.sort();
    return names;
  }
  // Answers the modal dialog that is about to open with `action`; a failed
  // step closes it, so the test ends instead of waiting for ever.
  static void Answer(std::function<void(QFileDialog*)> action) {
    // This must be set up before the dialog is opened, because ChooseFiles and ChooseFolder return
    // only when the dialog is closed; the action runs in the meantime. The action is copied in
    // here, while the locals that it captures by reference live on in the waiting test.
    velor_test::when_ready([] { return velor_test::exposed_top_level<QFileDialog>() != nullptr; },
                           [action] {
                             QFileDialog* dialog = velor_test::exposed_top_level<QFileDialog>();
                             // An ASSERT leaves only the function it stands in, so the guard does
                             // its work on every way out of this lambda. It reacts to fatal
                             // failures alone: after a failed EXPECT the action goes on and closes
                             // the dialog itself.
                             const auto close_on_failure = qScopeGuard([dialog] {
                               if (testing::Test::HasFatalFailure() && dialog->isVisible()) dialog->reject();
                             });
                             // Keys sent by xdotool go to the window that has the focus, so the
                             // action must not begin to type before the dialog is active.
                             dialog->activateWindow();
                             ASSERT_TRUE(qt_eventually([&] { return dialog->isActiveWindow(); }));
                             action(dialog);
                           });
  }

  velor_test::Temp_Folder folder_;
};

TEST_F(FileDialogs, EveryNameIsListedUnderEitherFilter) {
  // The subfolder belongs to the media list as well: a name filter hides files, while folders stay
  // so that one can enter them.
  const QStringList media{Shown("sub" + kMiddle), Shown(kTest + ".mp4"), Shown(kHello + " world.mp4"), "plain.mp4"};
  const struct {
    int filter;  // of media_file_filter()
    QStringList listed;
  } cases[] = {{0, media}, {1, media + QStringList{"notes.txt"}}};
  // Filter 0 must give the four media entries, filter 1 those and notes.txt, five in all. Each
  // case builds its own dialog, so nothing carries over from the filter before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    QFileDialog dialog;
    PrepareFileDialog(dialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(media_file_filter());
    dialog.selectNameFilter(dialog.nameFilters()[c.filter]);
    dialog.setDirectory(Folder());
    dialog.show();
    // Both views are read, whichever of them the dialog shows. The file model fills in the
    // background, hence the polling instead of a single look.
    for (const char* view : {"listView", "treeView"})
      EXPECT_TRUE(qt_eventually([&] { return Sorted(velor_test::listed_names(&dialog, view)) == Sorted(c.listed); }))
          << view << ": " << velor_test::listed_names(&dialog, view).join(" | ").toStdString();
  }
}

TEST_F(FileDialogs, AChosenFileComesBackByteForByte) {
  for (const std::string& name : {kTest + ".mp4", kHello + " world.mp4"}) {
    Answer([&](QFileDialog* dialog) { velor_test::click_listed_and_accept(dialog, Shown(name)); });
    const QStringList chosen = ChooseFiles(nullptr, "打开视频文件", Folder(), media_file_filter());
    // Fatal, because the next line reads the first element.
    ASSERT_EQ(chosen.size(), 1);
    // The comparison is made on bytes. U+FFFD does not tell which byte it replaced, so a path
    // rebuilt from the shown name could not pass.
    EXPECT_EQ(velor::PathToBytes(chosen[0]), folder_ / name);
  }
}

// Names that begin alike, as the parts of a series do.
TEST_F(FileDialogs, TheCompleterOffersSuchNamesAndGivesThemWhole) {
  const std::string part = "01 " + kTest + ".mp4";
  std::ofstream(folder_ / part) << "x";
  // A second name that begins with "0", so the typed text fits two entries and the right one has
  // to be picked from the popup.
  std::ofstream(folder_ / "02.mp4") << "x";
  Answer([&](QFileDialog* dialog) {
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_TRUE(qt_eventually([&] { return name->hasFocus(); }));
    // What a person can type of it.
    EXPECT_TRUE(velor_test::xdotool({"type", "--delay", "0", Folder() + "/0"}));
    QAbstractItemView* popup = name->completer()->popup();
    QModelIndex entry;
    ASSERT_TRUE(qt_eventually([&] {
      // Rows count only while the popup is visible. Until the name turns up, the entry stays
      // invalid and the polling goes on.
      for (int row = 0; popup->isVisible() && row < popup->model()->rowCount(); ++row)
        if (popup->model()->index(row, 0).data().toString() == Shown(part)) entry = popup->model()->index(row, 0);
      return entry.isValid();
    })) << "the completer does not offer the name: " << popup->isVisible() << " " << popup->model()->rowCount() << " "
        << (popup->model()->rowCount() ? popup->model()->index(0, 0).data().toString().toStdString() : "") << " "
        << name->text().toStdString();
    // The row may lie outside the visible part of the popup, where a click at its rectangle would
    // miss it.
    popup->scrollTo(entry);
    ASSERT_TRUE(velor_test::click_at(popup->viewport()->mapToGlobal(popup->visualRect(entry).center())));
    // Return must reach the dialog; while the popup is open it would take the key itself.
    ASSERT_TRUE(qt_eventually([&] { return !popup->isVisible(); }));
    EXPECT_TRUE(velor_test::xdotool({"key", "Return"}));
  });
  // The dialog starts in another folder, so the typed absolute path alone leads to the file.
  const QStringList chosen = ChooseFiles(nullptr, "打开视频文件", QDir::homePath(), media_file_filter());
  ASSERT_EQ(chosen.size(), 1);
  EXPECT_EQ(velor::PathToBytes(chosen[0]), folder_ / part);
}

TEST_F(FileDialogs, TheFolderPickerListsAndGivesAFolderByteForByte) {
  QStringList listed;
  Answer([&](QFileDialog* dialog) {
    // ChooseFolder is called without a start folder, so the open dialog is sent to the test folder
    // first.
    dialog->setDirectory(Folder());
    ASSERT_TRUE(qt_eventually([&] { return !velor_test::listed_names(dialog).isEmpty(); }));
    // Kept for the check after ChooseFolder has returned, when the dialog can no longer be asked.
    listed = velor_test::listed_names(dialog);
    velor_test::click_listed_and_accept(dialog, Shown("sub" + kMiddle));
  });
  const QString chosen = ChooseFolder(nullptr, "请选择您的视频文件夹");
  EXPECT_EQ(listed, QStringList{Shown("sub" + kMiddle)}) << "folders only";
  EXPECT_EQ(velor::PathToBytes(chosen), folder_ / ("sub" + kMiddle));
}

TEST_F(FileDialogs, SizesAndDatesAreChineseAndTheDatesShowWhole) {
  // 10140000 / 1048576 is 9.6703, which the details must show as 9.67 MiB.
  std::ofstream(folder_ / "big.mp4") << std::string(10140000, 'x');
  QFileDialog dialog;
  PrepareFileDialog(dialog);
  dialog.setViewMode(QFileDialog::Detail);
  dialog.setDirectory(Folder());
  dialog.show();
  auto* details = dialog.findChild<QTreeView*>("treeView");
  const auto row_of = [&](const QString& name) {
    for (int row = 0; row < details->model()->rowCount(details->rootIndex()); ++row)
      if (details->model()->index(row, 0, details->rootIndex()).data().toString() == name) return row;
    return -1;
  };
  // A file that is not listed yet gives an empty text, just like a cell not filled yet, so the
  // wait below can poll both cases in one way.
  const auto cell = [&](const QString& name, int column) {
    const int row = row_of(name);
    return row < 0 ? QString() : details->model()->index(row, column, details->rootIndex()).data().toString();
  };
  ASSERT_TRUE(qt_eventually([&] { return !cell("plain.mp4", 3).isEmpty() && !cell("big.mp4", 1).isEmpty(); }));
  EXPECT_EQ(cell("plain.mp4", 1), "1 字节");
  EXPECT_EQ(cell("big.mp4", 1), "9.67 MiB");
  const QString date = QLocale(QLocale::Chinese, QLocale::China)
                           .toString(QFileInfo(Path("plain.mp4")).lastModified(), QLocale::ShortFormat);
  EXPECT_EQ(cell("plain.mp4", 3), date);
  // The character is part of both 上午 and 下午, so the check holds at whatever hour the test runs.
  EXPECT_TRUE(date.contains("午")) << date.toStdString();
  // The column holds the date and its cell's margins, within the view, at
  // the dialog's first size.
  const int margins = 2 * (details->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, details) + 1);
  // The first condition says that the column is wide enough for the text, the second that its
  // right edge lies inside the viewport, so that nobody has to scroll to read the date.
  EXPECT_TRUE(qt_eventually([&] {
    return details->header()->sectionSize(3) >= details->fontMetrics().horizontalAdvance(date) + margins &&
           details->header()->sectionViewportPosition(3) + details->header()->sectionSize(3) <= details->viewport()->width();
  })) << details->header()->sectionSize(3) << " for " << details->fontMetrics().horizontalAdvance(date)
      << ", view " << details->viewport()->width() << ", column at " << details->header()->sectionViewportPosition(3);
}

}  // namespace
