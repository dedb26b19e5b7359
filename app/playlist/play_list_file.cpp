#include "app/playlist/play_list_file.h"

#include "platform/files/regular_file.h"
#include "platform/folders/folders.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextCodec>

namespace {
// Far above any real list (10,000 rows take about 1.5 MiB); bounds what a
// damaged or hostile file can make us read.
constexpr size_t max_file_size = 32 << 20;

// Stands for each byte that is not UTF-8 when a damaged file is read again
// for the rows it still holds: a noncharacter, never part of a name we wrote.
constexpr char16_t unreadable_byte = 0xFDD0;

// A file found there but not read whole, and the text the rows read from it
// would be saved as: saving just that would only destroy what is left of it.
struct kept_file {
  QString path;
  QByteArray text;
};
kept_file damaged_file;

std::string file_system_path(const QString& path) { return QFile::encodeName(path).toStdString(); }

QByteArray file_text(const std::vector<play_list_entry>& entries) {
  QJsonArray list;
  for (const play_list_entry& entry : entries) {
    QJsonObject row;
    row.insert("name", entry.name);
    row.insert("Error", entry.error);
    list.append(row);
  }
  QJsonObject root;
  root.insert("list", list);
  return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// The document, and whether it read without loss. A text that is not UTF-8
// throughout is read again with its bad bytes marked, so that only the rows
// holding them are lost.
QJsonDocument parse_rows(const QByteArray& bytes, bool& whole) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  whole = error.error == QJsonParseError::NoError;
  if (error.error != QJsonParseError::IllegalUTF8String) return document;
  QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
  QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
  text.replace(QChar(0), QChar(unreadable_byte));
  return QJsonDocument::fromJson(text.toUtf8());
}

}  // namespace

QString play_list_file_path() {
  const std::string data = platform::special_folder(platform::special_folder_kind::user_data);
  if (data.empty()) return QString();
  return QString::fromStdString(data) + "/vudeduvizi/playlist";
}

bool read_play_list_file(const QString& path, std::vector<play_list_entry>& entries) {
  if (path.isEmpty()) return false;
  if (damaged_file.path == path) damaged_file = {};
  const platform::file_contents file = platform::read_regular_file(file_system_path(path), max_file_size);
  bool whole = false;
  const QJsonDocument document = file.ok() ? parse_rows(QByteArray::fromStdString(file.bytes), whole) : QJsonDocument();
  std::vector<play_list_entry> rows;
  for (const QJsonValue& element : document.object().value("list").toArray()) {
    const QJsonObject row = element.toObject();
    const QString name = row.value("name").toString();
    if (name.contains(QChar(unreadable_byte))) continue;
    rows.push_back({name, row.value("Error").toBool()});
  }
  if (file.unreadable() || (file.ok() && !whole)) damaged_file = {path, file_text(rows)};
  if (!document.isObject()) return false;
  entries.insert(entries.end(), rows.begin(), rows.end());
  return true;
}

bool write_play_list_file(const QString& path, const std::vector<play_list_entry>& entries) {
  if (path.isEmpty()) return false;
  const QByteArray text = file_text(entries);
  if (damaged_file.path == path && damaged_file.text == text) return true;
  if (platform::make_folders(file_system_path(QFileInfo(path).absolutePath()), 0700) != 0) return false;
  // Replaced whole, or not at all; private to the user.
  if (platform::write_regular_file(file_system_path(path), text.toStdString(), 0600) != 0) return false;
  if (damaged_file.path == path) damaged_file = {};
  return true;
}
