#include "app/playlist/play_list_json.h"

#include "app/media/file_names.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The text with each byte that is not part of valid UTF-8 written as the
// JSON escape of its lone surrogate.
QByteArray escape_stray_bytes(const QByteArray& text) {
  const QString chars = velor::PathFromBytes(text.toStdString());
  QByteArray out;
  out.reserve(text.size() + 64);
  int plain_from = 0;
  for (int i = 0; i <= chars.size(); ++i) {
    const bool stray = i < chars.size() && chars[i].unicode() >= 0xDC80 && chars[i].unicode() <= 0xDCFF;
    if (!stray && i < chars.size()) continue;
    out += chars.mid(plain_from, i - plain_from).toUtf8();
    if (stray) out += "\\u" + QByteArray::number(chars[i].unicode(), 16);
    plain_from = i + 1;
  }
  return out;
}

}  // namespace

bool play_list_from_json(const QByteArray& text, std::vector<play_list_entry>& entries) {
  QJsonParseError error {};
  QJsonDocument document = QJsonDocument::fromJson(text, &error);
  if (error.error == QJsonParseError::IllegalUTF8String) document = QJsonDocument::fromJson(escape_stray_bytes(text));
  if (!document.isObject()) return false;
  const QJsonArray list = document.object().value("list").toArray();
  entries.reserve(entries.size() + size_t(list.size()));
  for (const QJsonValue& element : list) {
    const QJsonObject row = element.toObject();
    entries.push_back({row.value("name").toString(), row.value("Error").toBool()});
  }
  return true;
}

QByteArray play_list_to_json(const std::vector<play_list_entry>& entries) {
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
