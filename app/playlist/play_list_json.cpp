#include "app/playlist/play_list_json.h"

#include "app/media/name_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

bool play_list_from_json(const QByteArray& text, std::vector<play_list_entry>& entries) {
  const QJsonDocument document = velor::JsonFromNameText(text);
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
