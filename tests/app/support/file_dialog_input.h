#pragma once
// Typing a name into Qt's own file dialog as a person would: look first, then type, then confirm.
#include "tests/app/support/qt_input.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>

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

}  // namespace velor_test
