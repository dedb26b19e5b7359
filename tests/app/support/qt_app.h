#pragma once
// The one Qt application object of a test process, made on first use: a core
// application for tests without a display, a widget application (on the
// test display) for the desktop tests.
#include <QApplication>
#include <QCoreApplication>

namespace velor_test {

inline QCoreApplication& qt_core_app() {
  static int argc = 1;
  static char name[] = "velor-test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app =
      QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
  return *app;
}

inline QApplication& qt_widget_app() {
  static int argc = 1;
  static char name[] = "velor-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    // As the player does: only the panels that ask for it get a native window.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace velor_test
