#include "app/media/name_json.h"

#include "app/media/file_names.h"

#include <QString>

namespace velor {

namespace {

// The text with each byte that is not part of valid UTF-8 written as the
// JSON escape of its lone surrogate.
QByteArray escape_stray_bytes(const QByteArray& text) {
  const QString chars = PathFromBytes(text.toStdString());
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

QJsonDocument JsonFromNameText(const QByteArray& text) {
  QJsonParseError error {};
  const QJsonDocument document = QJsonDocument::fromJson(text, &error);
  if (error.error != QJsonParseError::IllegalUTF8String) return document;
  return QJsonDocument::fromJson(escape_stray_bytes(text));
}

}  // namespace velor
