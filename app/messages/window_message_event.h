#pragma once
// A window message posted to one of the player's windows (by the engine, the
// play thread or the global hot key), delivered as a Qt event on the thread of
// the receiving window.
#include "platform/window/message.h"

#include <QEvent>

namespace velor {

class WindowMessageEvent : public QEvent {
 public:
  // The event type, registered with Qt on first use.
  static QEvent::Type EventType();

  explicit WindowMessageEvent(const platform::message& m);
  // Frees the status text of WM_PLAY_MEDIA_INFO: the text changes owner with
  // the message, and an event Qt drops (its receiver died) still owns it.
  ~WindowMessageEvent() override;
  WindowMessageEvent(const WindowMessageEvent&) = delete;
  WindowMessageEvent& operator=(const WindowMessageEvent&) = delete;

  uint32_t id() const { return message_.id; }
  uintptr_t wparam() const { return message_.wparam; }
  intptr_t lparam() const { return message_.lparam; }
  // The status text of WM_PLAY_MEDIA_INFO (null for other messages), valid
  // while the event lives.
  const char* text() const;

 private:
  platform::message message_;
};

}  // namespace velor
