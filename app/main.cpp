// VelorPlayer [FILE]: the player. Shows the main window and plays FILE in it.
#include "app/frame/main_frame.h"
#include "app/player/termination_signals.h"
#include "PlayCore/play_core_model.h"
#include "services/log_thread_app.h"

#include <QApplication>
#include <QFile>

int main(int argc, char** argv) {
  // The player draws no OpenGL: without this Qt loads GLX (Mesa and its
  // compiler) at start-up, a third of the start's CPU time.
  if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
  // The video panel is native; its siblings need not be.
  QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  velor::QuitOnTerminationSignals();

  CVLMainFrame window;
  window.show();
  if (argc > 1) window.PlayFile(QFile::decodeName(argv[1]));
  QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, &QCoreApplication::quit);
  app.exec();

  window.StopPlay();
  CVLPlayCoreModel::instance().RequestStop();
  CLogThreadApp::Instance().Stop();
  return 0;
}
