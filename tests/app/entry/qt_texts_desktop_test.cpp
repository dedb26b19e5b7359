// Qt's own dialogs and menus speak Chinese with the rest of the player, also
// on a machine whose locale is not Chinese.
#include "app/entry/qt_texts.h"

#include "tests/app/support/qt_app.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

TEST(QtTexts, TheFileDialogAndTheTextFieldMenuAreChinese) {
  QApplication& app = velor_test::qt_widget_app();
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  ASSERT_TRUE(velor::LoadQtChineseTexts(app));

  QFileDialog dialog(nullptr, "打开视频文件");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  EXPECT_EQ(dialog.findChild<QLabel*>("lookInLabel")->text(), "查找范围：");
  EXPECT_EQ(dialog.findChild<QLabel*>("fileNameLabel")->text(), "文件名称(&N)：");
  QStringList buttons;
  for (QPushButton* b : dialog.findChildren<QPushButton*>()) buttons << b->text();
  EXPECT_TRUE(buttons.contains("打开(&O)")) << buttons.join(", ").toStdString();
  EXPECT_TRUE(buttons.contains("取消")) << buttons.join(", ").toStdString();
  // The question of the dialog's Delete key.
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Are you sure you want to delete '%1'?"), "您确定要删除“%1”吗？");

  // Numbers and dates follow the texts.
  EXPECT_EQ(QLocale().name(), "zh_CN");
  EXPECT_EQ(QLocale().formattedDataSize(12), "12 字节");

  QLineEdit edit;
  const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
  QStringList items;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) items << a->text().section('\t', 0, 0);
  EXPECT_EQ(items, QStringList({"撤消(&U)", "重做(&R)", "剪切(&T)", "复制(&C)", "粘贴(&P)", "删除", "全选"}));
}
