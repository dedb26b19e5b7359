// velor_shots OUT_DIR CLIP [SCENE...]: brings the player's windows into each
// scene (all when none is named) and writes the screen's picture of it to
// OUT_DIR/SCENE.png, printing "SCENE.png: caption" for each.
#include "app/entry/qt_texts.h"
#include "app/frame/main_frame.h"
#include "PlayCore/play_core_model.h"
#include "services/reg_edit.h"
#include "tools/shots/scenes.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include <cstdio>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
  QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
  QApplication app(argc, argv);
  // Qt's own texts, numbers and dates in Chinese, as the player has them.
  velor::LoadQtChineseTexts(app);
  const QStringList args = app.arguments();
  if (args.size() < 3) {
    std::fprintf(stderr, "usage: velor_shots OUT_DIR CLIP [SCENE...]\n");
    return 2;
  }
  // The session is shots.sh's own: settings, play list and registry in a
  // temporary folder.
  if (qEnvironmentVariableIsEmpty("VELOR_REGISTRY_DIR") || qEnvironmentVariableIsEmpty("XDG_DATA_HOME")) {
    std::fprintf(stderr, "velor_shots: run it through tools/shots/shots.sh\n");
    return 2;
  }
  // The sibling desktop client is installed, as for most users: the title
  // bar offers its search.
  RegEdit(platform::reg_current_user, L"Software\\Velor\\VelorClient", true).SetString(L"Path", L"/opt/VelorClient/");
  const QDir out(args[1]);
  QDir().mkpath(out.path());
  const QStringList wanted = args.mid(3);

  CVLMainFrame frame;
  shots::Context context{&frame, args[2]};
  int failures = 0;
  for (const shots::Scene& scene : shots::AllScenes()) {
    if (!wanted.isEmpty() && !wanted.contains(QLatin1String(scene.name))) continue;
    const QRect area = scene.run(context);
    const QString file = out.filePath(QLatin1String(scene.name) + ".png");
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    if (picture.isNull() || !picture.save(file)) {
      std::fprintf(stderr, "velor_shots: cannot write %s\n", qPrintable(file));
      ++failures;
      continue;
    }
    std::printf("%s.png: %s\n", scene.name, scene.caption);
    std::fflush(stdout);
  }
  frame.StopPlay();
  CVLPlayCoreModel::instance().RequestStop();
  return failures == 0 ? 0 : 1;
}
