#include "app/dialogs/browse_for_folder.h"

#include <QFileDialog>
#include <QWidget>

int browse_for_folder(platform::window_id owner, QString& path, const QString& title) {
  QWidget* parent = owner ? QWidget::find(static_cast<WId>(owner)) : nullptr;
  const QString chosen = QFileDialog::getExistingDirectory(parent, title.isEmpty() ? "请选择您的视频文件夹" : title);
  if (chosen.isEmpty()) return 0;
  path = chosen;
  return 1;
}
