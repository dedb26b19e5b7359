#include "app/playlist/play_list_file.h"

#include "platform/folders/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {
// Far above any real list (20,000 rows take about 2 MiB); bounds what a
// damaged or hostile file can make us read.
constexpr qint64 max_file_size = 64 << 20;
}  // namespace

QString play_list_file_path() {
  const std::string data = platform::special_folder(platform::special_folder_kind::user_data);
  if (data.empty()) return QString();
  return QString::fromStdString(data) + "/vudeduvizi/playlist";
}

bool read_play_list_file(const QString& path, std::vector<play_list_entry>& entries) {
  QFile file(path);
  if (path.isEmpty() || !file.exists() || !file.open(QIODevice::ReadOnly)) return false;
  if (file.size() > max_file_size) return false;
  const QJsonDocument document = QJsonDocument::fromJson(file.read(max_file_size));
  if (!document.isObject()) return false;
  const QJsonArray list = document.object().value("list").toArray();
  entries.reserve(entries.size() + size_t(list.size()));
  for (const QJsonValue& element : list) {
    const QJsonObject row = element.toObject();
    entries.push_back({row.value("name").toString(), row.value("Error").toBool()});
  }
  return true;
}

bool write_play_list_file(const QString& path, const std::vector<play_list_entry>& entries) {
  QJsonArray list;
  for (const play_list_entry& entry : entries) {
    QJsonObject row;
    row.insert("name", entry.name);
    row.insert("Error", entry.error);
    list.append(row);
  }
  QJsonObject root;
  root.insert("list", list);
  if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  const QByteArray text = QJsonDocument(root).toJson(QJsonDocument::Indented);
  if (file.write(text) != text.size()) return false;
  return file.commit();
}
