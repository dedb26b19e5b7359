#include "app/playlist/play_list_file.h"

#include "app/media/file_names.h"
#include "platform/folders/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Far above any real list (20,000 rows take about 2 MiB); bounds what a
// damaged or hostile file can make us read.
constexpr qint64 max_file_size = 64 << 20;

}  // namespace

QString play_list_file_path() {
  const std::string data = platform::special_folder(platform::special_folder_kind::user_data);
  if (data.empty()) return QString();
  return velor::PathFromBytes(data) + "/vudeduvizi/playlist";
}

bool read_play_list_file(const QString& path, std::vector<play_list_entry>& entries) {
  QFile file(path);
  if (path.isEmpty() || !file.exists() || !file.open(QIODevice::ReadOnly)) return false;
  if (file.size() > max_file_size) return false;
  return play_list_from_json(file.read(max_file_size), entries);
}

bool write_play_list_file(const QString& path, const std::vector<play_list_entry>& entries) {
  if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  const QByteArray text = play_list_to_json(entries);
  if (file.write(text) != text.size()) return false;
  return file.commit();
}
