#include "app/playlist/play_list_file.h"

#include "app/media/file_names.h"
#include "platform/files/regular_file.h"
#include "platform/folders/folders.h"

#include <QFileInfo>

namespace {
// Far above any real list (10,000 rows take about 1.5 MiB); bounds what a
// damaged or hostile file can make us read.
constexpr size_t max_file_size = 32 << 20;

// A file found there but not read whole, and the text the rows read from it
// would be saved as: saving just that would only destroy what is left of it.
struct kept_file {
  QString path;
  QByteArray text;
};
kept_file damaged_file;

std::string file_system_path(const QString& path) { return velor::PathToBytes(path); }

}  // namespace

QString play_list_file_path() {
  const std::string data = platform::special_folder(platform::special_folder_kind::user_data);
  if (data.empty()) return QString();
  return velor::PathFromBytes(data) + "/vudeduvizi/playlist";
}

bool read_play_list_file(const QString& path, std::vector<play_list_entry>& entries) {
  if (path.isEmpty()) return false;
  if (damaged_file.path == path) damaged_file = {};
  const platform::file_contents file = platform::read_regular_file(file_system_path(path), max_file_size);
  std::vector<play_list_entry> rows;
  const bool parsed = file.ok() && play_list_from_json(QByteArray::fromStdString(file.bytes), rows);
  if (file.unreadable() || (file.ok() && !parsed)) damaged_file = {path, play_list_to_json(rows)};
  if (!parsed) return false;
  entries.insert(entries.end(), rows.begin(), rows.end());
  return true;
}

bool write_play_list_file(const QString& path, const std::vector<play_list_entry>& entries) {
  if (path.isEmpty()) return false;
  const QByteArray text = play_list_to_json(entries);
  if (damaged_file.path == path && damaged_file.text == text) return true;
  if (platform::make_folders(file_system_path(QFileInfo(path).absolutePath()), 0700) != 0) return false;
  // Replaced whole, or not at all; private to the user.
  if (platform::write_regular_file(file_system_path(path), text.toStdString(), 0600) != 0) return false;
  if (damaged_file.path == path) damaged_file = {};
  return true;
}
