#pragma once
// Waits that keep the Qt event loop running, and input through the real X
// server (xdotool), as a person gives it.
#include <QApplication>
#include <QElapsedTimer>
#include <QPoint>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace velor_test {

// Runs the event loop until the condition holds or the deadline passes.
inline bool qt_eventually(const std::function<bool()>& condition, int deadline_ms = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > deadline_ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    // As the event loop of the program does; processEvents alone never does.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

// The shown top-level window of type T that is on the screen, or null.
template <class T>
T* exposed_top_level() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (T* found = qobject_cast<T*>(w); found && found->isVisible() && found->windowHandle() &&
                                        found->windowHandle()->isExposed())
      return found;
  return nullptr;
}

// Runs `action` once, from the event loop, as soon as `ready` holds: the way
// to answer a modal window that input is about to open (its own event loop
// would block a test waiting outside it). Deletes itself after the action.
inline void when_ready(std::function<bool()> ready, std::function<void()> action) {
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, [poll, ready = std::move(ready), action = std::move(action)] {
    if (!ready()) return;
    poll->stop();
    poll->deleteLater();
    action();
  });
  poll->start(5);
}

// Runs xdotool while the event loop keeps running, so the input reaches our
// own windows; true when it succeeded.
inline bool xdotool(const QStringList& arguments) {
  QProcess process;
  process.start("xdotool", arguments);
  if (!process.waitForStarted(5000)) return false;
  qt_eventually([&] { return process.state() == QProcess::NotRunning; });
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Moves the pointer to a point of the screen and clicks the left button
// `clicks` times.
inline bool click_at(const QPoint& global, int clicks = 1) {
  // No "--sync": it waits for ever when the pointer is there already. The
  // server handles the move before the click all the same.
  return xdotool({"mousemove", QString::number(global.x()), QString::number(global.y()), "click",
                  "--repeat", QString::number(clicks), "1"});
}

}  // namespace velor_test
