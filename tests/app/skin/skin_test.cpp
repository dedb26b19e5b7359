// The skin: the eleven sheets joined in order (a byte-order mark is dropped,
// an unreadable file adds nothing), stored as UTF-8 so the font names arrive
// intact, and every picture they name compiled in, with the strip sizes the
// buttons slice and visibly different states.
#include "app/skin/skin.h"

#include "tests/app/support/qt_app.h"
#include "tests/support/temp_folder.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>

#include <fstream>

#include <gtest/gtest.h>

namespace {

using velor::skin::DecodeSheet;

// Table test of the decoder. A row gives the raw bytes, the text expected from them and whether a
// mark should be reported. An input of only the mark gives empty text but still counts as marked.
TEST(Skin, DecodeDropsOnlyAWholeByteOrderMark) {
  struct row {
    QByteArray bytes;
    QString text;
    bool bom;
  } rows[] = {
      {"\xEF\xBB\xBFQLabel{}", "QLabel{}", true},
      {"QLabel{}", "QLabel{}", false},
      {"\xEF\xBB\xBF", "", true},
      {"\xEF\xBB", QString::fromUtf8("\xEF\xBB"), false},  // too short to be a mark
      {"", "", false},
      {"/*\xE5\xBE\xAE*/", QString::fromUtf8("/*\xE5\xBE\xAE*/"), false},  // UTF-8 text decoded
  };
  for (const row& r : rows) {
    // Starts as the opposite of the expected answer, so DecodeSheet has to write the flag in both
    // cases; one that set it only on finding a mark would fail the unmarked rows.
    bool bom = !r.bom;
    EXPECT_EQ(DecodeSheet(r.bytes, &bom), r.text) << r.bytes.toHex().constData();
    EXPECT_EQ(bom, r.bom) << r.bytes.toHex().constData();
  }
}

TEST(Skin, JoinKeepsOrderUsesMarkedFilesAndSkipsMissingOnes) {
  velor_test::Temp_Folder dir;
  // Each stream is a temporary that closes at the end of its statement, so the text is on disk
  // before JoinSheets reads it.
  std::ofstream(dir / "a.css") << "A{}";
  // The literal is split because B is a hex digit: written in one piece, the last escape would run
  // on as \xBFB.
  std::ofstream(dir / "b.css") << "\xEF\xBB\xBF" "B{}";
  std::ofstream(dir / "c.css") << "C{}";
  const QString a = QString::fromStdString(dir / "a.css"), b = QString::fromStdString(dir / "b.css"),
                c = QString::fromStdString(dir / "c.css"), gone = QString::fromStdString(dir / "gone.css");
  // The order is the reverse of the names' own, so a join that sorted its paths would give
  // A{}B{}C{} and fail. The exact match also shows that nothing is put between sheets or in place
  // of the missing one.
  EXPECT_EQ(velor::skin::JoinSheets({c, gone, b, a}), "C{}B{}A{}");
}

// Makes the application object and registers the resources before reading the sheets. Tests call
// it repeatedly, even twice in one test, so registering has to bear repeats.
QString JoinedSkin() {
  velor_test::qt_core_app();
  velor::skin::RegisterResources();
  return velor::skin::JoinSheets(velor::skin::SheetPaths());
}

TEST(Skin, ElevenSheetsAreCompiledInAsUtf8WithoutMark) {
  const QStringList paths = velor::skin::SheetPaths();
  ASSERT_EQ(paths.size(), 11);
  // Called for its side effect: the resources must be registered before the loop opens the paths.
  JoinedSkin();
  for (const QString& path : paths) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << path.toStdString();
    // Bytes that are not valid UTF-8 decode to U+FFFD, which encodes as EF BF BD, so the round
    // trip no longer equals the input.
    EXPECT_EQ(QString::fromUtf8(bytes).toUtf8(), bytes) << path.toStdString() << " is not UTF-8";
  }
  const QString skin = JoinedSkin();
  // The round trip would accept a name garbled earlier and saved as valid UTF-8; finding the real
  // names rules that out.
  EXPECT_TRUE(skin.contains(QStringLiteral("font-family: \"微软雅黑\"")));
  EXPECT_TRUE(skin.contains(QStringLiteral("font-family: \"宋体\"")));
  // Each window's rules are scoped by its object name.
  for (const char* scope : {"QDialog#ZUDereziMainDlg", "QWidget#VLTitleBarPanelWnd", "QWidget#VLPlayCtrlPanelWnd",
                            "QWidget#VLPlayListPanelWnd", "QDialog#VLSettingPanel", "QDialog#VLFeedbackDlg",
                            "QDialog#VLAboutWnd", "QDialog#VLMsgBoxDlg", "QDialog#VLDirAddProgressDlg",
                            "QDialog#VLUpgradePanelWnd", "QDialog#VLSearchPanelWnd"})
    EXPECT_TRUE(skin.contains(QLatin1String(scope))) << scope;
}

TEST(Skin, EveryPictureTheSheetsNameIsCompiledIn) {
  const QString skin = JoinedSkin();
  QSet<QString> named;
  // Captures the path up to the closing bracket: url(:/skin/close.png) gives :/skin/close.png.
  // Only unquoted paths match, so a quoted one would go unchecked.
  QRegularExpression url(QStringLiteral("url\\((:/skin/[^)]+)\\)"));
  for (auto it = url.globalMatch(skin); it.hasNext();) named.insert(it.next().captured(1));
  // Counted before the code's own pictures are added, so a pattern that stopped matching fails
  // here instead of leaving the loop below little to check.
  EXPECT_GE(named.size(), 60);
  // Pictures that code (not the sheets) names.
  for (const char* path : {":/skin/systemtrayicon.png", ":/skin/menuicon_openfile.png", ":/skin/menuicon_openfolder.png",
                           ":/skin/menuicon_set.png", ":/skin/menuicon_feedback.png", ":/skin/icon_vllogo.png",
                           ":/skin/playitem_error.png", ":/skin/timeball.png", ":/skin/qslidermousein_normal.png",
                           ":/skin/qslidermousein_played.png", ":/skin/qslidermouseout_played.png"})
    named.insert(QLatin1String(path));
  // An image is null when its file is absent and also when it cannot be decoded.
  for (const QString& path : named) EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
}

// A button's picture holds its states side by side (or stacked), each the button's size.
TEST(Skin, ButtonStripsHaveTheButtonsSizeAndDistinctStates) {
  JoinedSkin();
  // Width and height are those of one state, not of the whole picture.
  struct strip {
    const char* name;
    int width, height, states;
    bool stacked;
  } strips[] = {
      {"btn_openfile.png", 173, 88, 2, false},    {"btn_openfolder.png", 173, 85, 2, false},
      {"close.png", 32, 32, 3, false},            {"min.png", 32, 32, 3, false},
      {"max.png", 32, 32, 3, false},              {"restore.png", 32, 32, 3, false},
      {"btn_promenu.png", 32, 32, 3, false},      {"btn_search.png", 32, 32, 3, false},
      {"btn_play.png", 48, 48, 3, false},         {"btn_pause.png", 48, 48, 3, false},
      {"btn_stop.png", 48, 48, 3, false},         {"btn_pre.png", 32, 48, 3, false},
      {"btn_next.png", 32, 48, 3, false},         {"btn_mutex.png", 48, 48, 3, false},
      {"btn_volume.png", 48, 48, 3, false},       {"btn_volume100.png", 48, 48, 3, false},
      {"btn_volume0.png", 48, 48, 3, false},      {"fullscreen.png", 32, 48, 3, false},
      {"unfullscreen.png", 32, 48, 3, false},     {"btn_playlistopen.png", 48, 48, 3, false},
      {"btn_playlistclose.png", 48, 48, 3, false}, {"btn_addfile.png", 75, 41, 3, false},
      {"btn_fileclear.png", 75, 41, 3, false},    {"btn_playmodel.png", 118, 41, 3, false},
      {"playitem_delete.png", 11, 11, 3, false},  {"btn_basicset.png", 119, 38, 3, false},
      {"btn_hotkey.png", 119, 38, 3, false},      {"btn_resetdefault.png", 94, 25, 3, false},
      {"btn_fbsubmit.png", 85, 32, 4, false},     {"btn_fbcancel.png", 85, 32, 4, false},
      {"btn_upgrade.png", 182, 42, 3, false},     {"btn_contentsearch.png", 92, 39, 3, false},
      {"pop_whiteclose.png", 15, 14, 3, false},   {"volumeBall.png", 5, 16, 2, false},
      {"diradd_close.png", 20, 20, 3, true},      {"diradd_cancel.png", 75, 23, 3, true},
  };
  for (const strip& s : strips) {
    const QImage image(QStringLiteral(":/skin/") + s.name);
    // Side by side, close.png must be 32 * 3 = 96 by 32; stacked, diradd_close.png must be 20 by
    // 20 * 3 = 60.
    const QSize expected = s.stacked ? QSize(s.width, s.height * s.states) : QSize(s.width * s.states, s.height);
    // Stops the test on a mismatch, since the cuts below would reach outside the picture or miss
    // part of it. A missing picture has size 0 by 0 and ends here too.
    ASSERT_EQ(image.size(), expected) << s.name;
    QList<QImage> states;
    for (int i = 0; i < s.states; ++i)
      states << image.copy(s.stacked ? QRect(0, i * s.height, s.width, s.height)
                                     : QRect(i * s.width, 0, s.width, s.height));
    // Compares each pair once: three states give 0-1, 0-2 and 1-2, four give six pairs.
    for (int i = 0; i < s.states; ++i)
      for (int j = i + 1; j < s.states; ++j) EXPECT_NE(states[i], states[j]) << s.name << " states " << i << ", " << j;
  }
}

}  // namespace
