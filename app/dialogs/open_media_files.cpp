/*
 * Offers the media files in the shared file dialog and keeps the folder used for the next time.
 */
#include "app/dialogs/open_media_files.h"

#include "app/dialogs/file_dialogs.h"
#include "app/settings/setting_cfg.h"
#include "services/folder_scan.h"

#include <QFileInfo>

QString media_file_filter() {
  // A list such as "*.avi;*.mkv;" becomes "*.avi *.mkv", the last blank trimmed.
  const QString patterns = QString::fromWCharArray(media_file_patterns).replace(';', ' ').trimmed();
  return "All video formats(" + patterns + ");;所有文件(*.*)";
}

QStringList choose_media_files(QWidget* parent) {
  CVLSettingCfg& settings = CVLSettingCfg::instance();
  const QStringList files = ChooseFiles(parent, "打开视频文件", settings.LastOpenDir, media_file_filter());
  if (!files.isEmpty()) settings.LastOpenDir = QFileInfo(files.first()).absolutePath();
  return files;
}
