// VelorPlayer [FILE]: the player. For now a plain window holding the video
// panel: plays FILE inside it and exits when the play ends, 0 after a normal
// end, 1 after a failure. Without FILE the window waits to be closed.
#include "app/player/player_window.h"
#include "app/player/termination_signals.h"
#include "commons/text_convert.h"
#include "PlayCore/play_core_model.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
  // The player draws no OpenGL: without this Qt loads GLX (Mesa and its
  // compiler) at start-up, a third of the start's CPU time.
  if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
  // The video panel is native; its siblings need not be.
  QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  velor::QuitOnTerminationSignals();

  int exit_code = 0;
  velor::PlayerWindow window([&exit_code](int code) {
    if (code != 0) std::fprintf(stderr, "VelorPlayer: the play ended with error %d\n", code);
    exit_code = code == 0 ? 0 : 1;
    QCoreApplication::quit();
  });
  // The play starts as soon as the windows exist and runs while they are shown.
  if (!window.Open()) {
    std::fprintf(stderr, "VelorPlayer: cannot receive the engine's messages\n");
    return 2;
  }
  // The name as the file system has it: bytes that are not UTF-8 survive.
  if (argc > 1 && !window.Play(qel::utils::utf8_to_wstring(argv[1]))) {
    std::fprintf(stderr, "VelorPlayer: cannot start the play thread\n");
    return 1;
  }
  window.show();
  QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, &QCoreApplication::quit);
  app.exec();

  window.Stop();
  CVLPlayCoreModel::instance().RequestStop();
  return exit_code;
}
