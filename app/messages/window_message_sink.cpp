/*
 * Bridges the platform's message registry to Qt's event queue, with window_ non-zero exactly while
 * a registration is held.
 */
#include "app/messages/window_message_sink.h"

#include "app/messages/window_message_event.h"
#include "platform/window/message_sink.h"

#include <QCoreApplication>

namespace velor {

WindowMessageSink::~WindowMessageSink() { Close(); }

bool WindowMessageSink::Open(QObject* receiver, platform::window_id window) {
  if (window_ || !receiver) return false;
  // postEvent is thread-safe and keeps the order of one poster's events.
  auto deliver = [receiver](const platform::message& m) {
    // The queue owns the event once it is posted.
    QCoreApplication::postEvent(receiver, new WindowMessageEvent(m));
  };
  if (!platform::register_message_sink(window, deliver)) return false;
  // Set only after registering succeeded, so Close() never removes another sink's registration.
  window_ = window;
  return true;
}

void WindowMessageSink::Close() {
  if (!window_) return;
  platform::unregister_message_sink(window_);
  window_ = 0;
}

}  // namespace velor
