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

namespace {

// The bytes of the string in Qt's JSON text, quotes left out: '"', '\\' and
// the short escapes take two, other control characters and lone surrogates
// (the bytes of a name that are not UTF-8) their "\uXXXX" escape, and every
// other character its UTF-8 bytes.
size_t json_string_bytes(const QString& text) {
  size_t n = 0;
  for (int i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < 0x20)
      n += c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t' ? 2 : 6;
    else if (c == '"' || c == '\\')
      n += 2;
    else if (c < 0x80)
      n += 1;
    else if (c < 0x800)
      n += 2;
    else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
      n += 4, ++i;
    else if (QChar::isSurrogate(c))
      n += 6;
    else
      n += 3;
  }
  return n;
}

}  // namespace

size_t play_list_base_bytes() {
  static const size_t bytes = size_t(play_list_to_json({}).size());
  return bytes;
}

size_t play_list_row_bytes(const QString& name) {
  // A row of an empty name, unmarked, with the comma that follows a row.
  static const size_t frame = size_t(play_list_to_json({{QString(), false}}).size()) - play_list_base_bytes() + 1;
  return frame + json_string_bytes(name);
}
