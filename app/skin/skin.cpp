/*
 * Decodes and joins the compiled-in style sheets, registers the resource that holds them and maps
 * the fonts they name. Registration has to come before a sheet is opened, so a static initialiser
 * does it ahead of main, and later calls do nothing more.
 */
#include "app/skin/skin.h"

#include <QDebug>
#include <QFile>
#include <QFont>

// The resource compiled from the build tree's velor_skin.qrc (app/CMakeLists.txt).
static void RegisterSkinResourceFile() { Q_INIT_RESOURCE(velor_skin); }

namespace velor::skin {

// Where two rules are equally specific the later one wins, so moving a sheet can change the look.
QStringList SheetPaths() {
  return {":/skin/VLMainFrame.css",     ":/skin/VLTitleBarPanel.css",     ":/skin/VLPlayCtrlPanel.css",
          ":/skin/VLPlayListPanel.css", ":/skin/VLSettingPanel.css",      ":/skin/VLFeedbackDlg.css",
          ":/skin/VLAboutWnd.css",      ":/skin/VLMsgBox.css",            ":/skin/VLDirAddProgressDlg.css",
          ":/skin/VLUpgradePanel.css",  ":/skin/VLSearchPanel.css"};
}

// had_bom may be null.
QString DecodeSheet(const QByteArray& bytes, bool* had_bom) {
  const bool bom = bytes.size() >= 3 && bytes.startsWith("\xEF\xBB\xBF");
  if (had_bom) *had_bom = bom;
  return QString::fromUtf8(bom ? bytes.mid(3) : bytes);
}

// Sheets are joined with nothing between them, and a byte-order mark left in would end up in the
// middle of the text.
QString JoinSheets(const QStringList& paths) {
  QString joined;
  for (const QString& path : paths) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    bool had_bom = false;
    joined += DecodeSheet(file.readAll(), &had_bom);
    if (had_bom) qDebug() << "CSS保存不要带Bom头" << path;
  }
  return joined;
}

void RegisterResources() {
  static const bool registered = (RegisterSkinResourceFile(), true);
  (void)registered;
}

void SubstituteFonts() {
  const QString installed = QStringLiteral("WenQuanYi Micro Hei");
  QFont::insertSubstitution(QStringLiteral("微软雅黑"), installed);
  QFont::insertSubstitution(QStringLiteral("宋体"), installed);
}

}  // namespace velor::skin

namespace {
// The pictures are there before main runs, as for any compiled-in resource.
const bool kSkinRegistered = (velor::skin::RegisterResources(), true);
}  // namespace
