/*
 * Turns a window id into its Qt widget as parent, runs ChooseFolder over it and reports an empty
 * choice as 0.
 */
#include "app/dialogs/browse_for_folder.h"

#include "app/dialogs/file_dialogs.h"

#include <QWidget>

int browse_for_folder(platform::window_id owner, QString& path, const QString& title) {
  QWidget* parent = owner ? QWidget::find(static_cast<WId>(owner)) : nullptr;
  const QString chosen = ChooseFolder(parent, title.isEmpty() ? "请选择您的视频文件夹" : title);
  if (chosen.isEmpty()) return 0;
  path = chosen;
  return 1;
}
