#include "app/media/file_names.h"

#include "commons/text_convert.h"

#include <QCoreApplication>
#include <QTextCodec>
#include <QUrl>

namespace velor {

namespace {

bool is_escaped_byte(QChar c) { return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF; }

// UTF-8 with escaped bytes as the locale's codec. A sequence cut at the end
// of a chunk waits in the state for the next chunk, held in the state's data
// without counting as "remaining" characters: Qt's directory listing decodes
// each name with a state and skips a name that leaves any, so a name ending
// in a byte that begins a sequence (the GBK "sub中", D6 D0) would never be
// listed.
class FileNameCodec : public QTextCodec {
 public:
  QByteArray name() const override { return "UTF-8 (bytes kept)"; }
  int mibEnum() const override { return -106; }

 protected:
  QString convertToUnicode(const char* in, int length, ConverterState* state) const override {
    // state_data[0]: how many bytes wait (at most 3); state_data[1]: the bytes, first lowest.
    std::string bytes;
    if (state) {
      for (uint i = 0; i < state->state_data[0] && i < 3; ++i)
        bytes += static_cast<char>(state->state_data[1] >> (8 * i));
      state->state_data[0] = state->state_data[1] = 0;
    }
    bytes.append(in, static_cast<size_t>(length));
    const size_t whole = bytes.size() - (state ? incomplete_tail(bytes) : 0);
    if (state) {
      for (size_t i = whole; i < bytes.size(); ++i)
        state->state_data[1] |= uint(static_cast<unsigned char>(bytes[i])) << (8 * state->state_data[0]++);
    }
    const std::u16string text = qel::utils::utf8_to_utf16_escaped(bytes.data(), whole);
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<int>(text.size()));
  }

  QByteArray convertFromUnicode(const QChar* in, int length, ConverterState*) const override {
    const std::string bytes =
        qel::utils::utf16_escaped_to_utf8(reinterpret_cast<const char16_t*>(in), static_cast<size_t>(length));
    return QByteArray(bytes.data(), static_cast<int>(bytes.size()));
  }

 private:
  // The bytes at the end that begin a UTF-8 sequence the chunk cuts off.
  static size_t incomplete_tail(const std::string& bytes) {
    for (size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
      const auto c = static_cast<unsigned char>(bytes[bytes.size() - back]);
      if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
      const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      return length > back ? back : 0;
    }
    return 0;
  }
};

void UseFileNameCodec() {
  static QTextCodec* codec = new FileNameCodec;  // Qt owns its codecs
  QTextCodec::setCodecForLocale(codec);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(UseFileNameCodec)

QString PathFromBytes(const std::string& bytes) {
  const std::u16string text = qel::utils::utf8_to_utf16_escaped(bytes.data(), bytes.size());
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<int>(text.size()));
}

std::string PathToBytes(const QString& path) {
  return qel::utils::utf16_escaped_to_utf8(reinterpret_cast<const char16_t*>(path.utf16()),
                                            static_cast<size_t>(path.size()));
}

QString PathFromWide(const std::wstring& wide) { return PathFromBytes(qel::utils::wstring_to_utf8(wide)); }

std::wstring PathToWide(const QString& path) { return qel::utils::utf8_to_wstring(PathToBytes(path)); }

QString ReadableName(const QString& path) {
  QString shown = path;
  for (QChar& c : shown)
    if (is_escaped_byte(c)) c = QChar::ReplacementCharacter;
  return shown;
}

QString LocalFileOfUrl(const QUrl& url) {
  if (!url.isLocalFile()) return QString();
  // The path's bytes as the URL has them, percent-encoded: QUrl's own
  // decoding turns bytes that are not UTF-8 into U+FFFD.
  const QString path = PathFromBytes(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
  return url.host().isEmpty() || url.host() == "localhost" ? path : "//" + url.host() + path;
}

}  // namespace velor
