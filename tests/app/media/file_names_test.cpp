// Paths whose bytes are not UTF-8 (a GBK name): kept byte for byte through
// the player's QString form, found and opened by Qt's own file access, read
// from dropped URLs, and shown readably.
#include "app/media/file_names.h"

#include "tests/app/support/qt_app.h"
#include "tests/support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextDecoder>
#include <QUrl>

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace {

using namespace velor;

const std::string kGbk = "\xB2\xE2\xCA\xD4";  // "测试" in GBK

TEST(FileNames, BytesThatAreNotUtf8SurviveAndReachTheFile) {
  velor_test::qt_core_app();
  velor_test::Temp_Folder dir;
  const std::string bytes = dir / ("片 " + kGbk + ".mp4");
  std::ofstream(bytes) << "data";

  const QString path = PathFromBytes(bytes);
  EXPECT_EQ(PathToBytes(path), bytes);
  EXPECT_EQ(PathFromWide(PathToWide(path)), path);
  EXPECT_TRUE(path.endsWith(QString("片 ") + QChar(0xDCB2) + QChar(0xDCE2) + QChar(0xDCCA) + QChar(0xDCD4) + ".mp4"));

  // Qt's file access takes and gives the same bytes.
  EXPECT_TRUE(QFileInfo::exists(path));
  EXPECT_TRUE(QDir().exists(path));
  EXPECT_EQ(QFile::encodeName(path).toStdString(), bytes);
  EXPECT_EQ(QFile::decodeName(bytes.c_str()), path);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "data");
  EXPECT_EQ(QFileInfo(path).fileName(), PathFromBytes("片 " + kGbk + ".mp4"));

  // Shown readably: one replacement character per byte.
  EXPECT_EQ(ReadableName(QFileInfo(path).fileName()), QString::fromUtf8("片 \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.mp4"));
  EXPECT_EQ(ReadableName("/媒体/a.mp4"), "/媒体/a.mp4");
}

TEST(FileNames, ADroppedUrlGivesTheNameItsBytes) {
  velor_test::qt_core_app();
  const QUrl url("file:///m/%E7%89%87%20%B2%E2.mp4");
  EXPECT_EQ(PathToBytes(LocalFileOfUrl(url)), "/m/片 \xB2\xE2.mp4");
  EXPECT_EQ(LocalFileOfUrl(QUrl::fromLocalFile("/m/a b#c.mp4")), "/m/a b#c.mp4");
  EXPECT_EQ(LocalFileOfUrl(QUrl("http://host/a.mp4")), "");
}

// Qt's own listing of a folder (QDir, QDirIterator: what its file dialogs
// show) skips a name that its decoding leaves unfinished: a name ending in a
// byte that begins a UTF-8 sequence ("sub中" in GBK ends in D0) is listed too.
TEST(FileNames, QtListsEveryNameOfAFolder) {
  velor_test::qt_core_app();
  velor_test::Temp_Folder dir;
  const std::vector<std::string> names = {"sub\xD6\xD0", kGbk + ".mp4", "\xC4\xE3\xBA\xC3 world.mp4", "plain.mp4", "\xE6"};
  for (const std::string& name : names) std::ofstream(dir / name) << "x";
  QStringList expected;
  for (const std::string& name : names) expected << PathFromBytes(name);
  expected.sort();
  QStringList listed = QDir(PathFromBytes(dir.path())).entryList(QDir::Files);
  listed.sort();
  EXPECT_EQ(listed, expected);
}

TEST(FileNames, TextReadInChunksKeepsSequencesCutBetweenThem) {
  velor_test::qt_core_app();
  const std::string text = "播放" + kGbk + "end";
  // Every cut of the text into two chunks decodes as the whole does.
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    QTextDecoder decoder(QTextCodec::codecForLocale());
    QString got = decoder.toUnicode(text.data(), static_cast<int>(cut));
    got += decoder.toUnicode(text.data() + cut, static_cast<int>(text.size() - cut));
    EXPECT_EQ(got, PathFromBytes(text)) << cut;
  }
}

}  // namespace
