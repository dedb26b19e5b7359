#pragma once
// Typing a name into Qt's own file dialog as a person would: look first, then type, then confirm.
#include "tests/app/support/qt_input.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velor_test {

// Types `text` into the dialog's name box and presses Return. Waits first until the dialog lists
// `listed` in its folder: it lists on a thread of its own, and keys typed before the listing is there
// race with its selection, which rewrites the name box. The completer's list, when it opened while
// typing, would take Return for itself (the dialog would never answer): Escape closes it first.
inline void type_name_and_accept(QFileDialog* dialog, const QString& text, const QStringList& listed) {
  auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
  auto* files = dialog->findChild<QAbstractItemView*>("listView");
  ASSERT_TRUE(name && files);
  ASSERT_TRUE(qt_eventually([&] {
    QStringList shown;
    for (int row = 0; row < files->model()->rowCount(files->rootIndex()); ++row)
      shown << files->model()->index(row, 0, files->rootIndex()).data().toString();
    for (const QString& entry : listed)
      if (!shown.contains(entry)) return false;
    return name->hasFocus();
  }));
  EXPECT_TRUE(xdotool({"type", "--delay", "0", text}));
  ASSERT_TRUE(qt_eventually([&] { return name->text() == text; })) << name->text().toStdString();
  QAbstractItemView* list = name->completer() ? name->completer()->popup() : nullptr;
  if (list && list->isVisible()) {
    EXPECT_TRUE(xdotool({"key", "Escape"}));
    ASSERT_TRUE(qt_eventually([&] { return !list->isVisible(); }));
  }
  ASSERT_EQ(name->text(), text);
  EXPECT_TRUE(xdotool({"key", "Return"}));
}

// The names the dialog's view `view` ("listView" or "treeView") lists in
// the folder it shows, as shown.
inline QStringList listed_names(QFileDialog* dialog, const char* view = "listView") {
  auto* files = dialog->findChild<QAbstractItemView*>(view);
  QStringList shown;
  for (int row = 0; files && row < files->model()->rowCount(files->rootIndex()); ++row)
    shown << files->model()->index(row, 0, files->rootIndex()).data().toString();
  return shown;
}

// Clicks the entry shown as `shown` in the dialog's list once it is listed,
// then the dialog's accept button (打开, 选择), as a person picks a name they
// cannot type.
inline void click_listed_and_accept(QFileDialog* dialog, const QString& shown) {
  // The list or the details, whichever the dialog shows.
  auto* files = dialog->findChild<QAbstractItemView*>("listView");
  if (files && !files->isVisible()) files = dialog->findChild<QAbstractItemView*>("treeView");
  ASSERT_NE(files, nullptr);
  QModelIndex entry;
  ASSERT_TRUE(qt_eventually([&] {
    for (int row = 0; row < files->model()->rowCount(files->rootIndex()); ++row)
      if (const QModelIndex i = files->model()->index(row, 0, files->rootIndex()); i.data().toString() == shown)
        entry = i;
    return entry.isValid() && files->isVisible();
  })) << shown.toStdString() << " is not listed";
  files->scrollTo(entry);
  ASSERT_TRUE(click_at(files->viewport()->mapToGlobal(files->visualRect(entry).center())));
  ASSERT_TRUE(qt_eventually([&] { return files->selectionModel()->isRowSelected(entry.row(), entry.parent()); }));
  QPushButton* accept = nullptr;
  for (QAbstractButton* b : dialog->findChild<QDialogButtonBox*>("buttonBox")->buttons())
    if (dialog->findChild<QDialogButtonBox*>("buttonBox")->buttonRole(b) == QDialogButtonBox::AcceptRole)
      accept = qobject_cast<QPushButton*>(b);
  ASSERT_NE(accept, nullptr);
  ASSERT_TRUE(qt_eventually([&] { return accept->isEnabled(); }));
  ASSERT_TRUE(click_at(accept->mapToGlobal(accept->rect().center())));
}

}  // namespace velor_test
