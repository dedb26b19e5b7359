#pragma once
// File names are bytes on Linux, and not always UTF-8: names unpacked from
// archives made on a Chinese Windows are often GBK. In the player a path is a
// QString in which each byte that is not part of valid UTF-8 is the lone
// surrogate U+DC80..U+DCFF, the escapes of the engine's wide form
// (commons/text_convert.h). Such a path reaches the file system and the
// engine byte for byte, and is shown with U+FFFD for each such byte.
//
// Qt's own file access (QFile, QFileInfo, QDir) converts names with the
// locale's codec: every QCoreApplication made in a program that links this
// file gets UTF-8 with these escapes as that codec.
#include <QString>

#include <string>

class QUrl;

namespace velor {

QString PathFromBytes(const std::string& bytes);
std::string PathToBytes(const QString& path);
// The wide form of the engine and of the folder scan.
QString PathFromWide(const std::wstring& wide);
std::wstring PathToWide(const QString& path);

// The path as text to show: U+FFFD for each byte that is not UTF-8.
QString ReadableName(const QString& path);

// The local file a URL names, byte for byte ("%B2%E2" included); empty for
// a URL of another kind.
QString LocalFileOfUrl(const QUrl& url);

}  // namespace velor
