#pragma once
// Makes a Qt object the receiver of the window messages posted to a native
// window id (its own winId()): each post becomes a WindowMessageEvent queued
// to the object, in the order of the posts, handled on the object's thread.
// Own the sink as a member of the receiver: it is closed before the receiver's
// QObject part goes, and Qt then deletes (and so frees) whatever is still
// queued. Once closed, posts to the window fail and the poster keeps what it
// sent.
#include "platform/window/message.h"

class QObject;

namespace velor {

class WindowMessageSink {
 public:
  WindowMessageSink() = default;
  ~WindowMessageSink();
  WindowMessageSink(const WindowMessageSink&) = delete;
  WindowMessageSink& operator=(const WindowMessageSink&) = delete;

  // False when the sink is already open, the window is 0 or another sink
  // serves it.
  bool Open(QObject* receiver, platform::window_id window);
  // Waits for a delivery in progress on another thread.
  void Close();

  platform::window_id window() const { return window_; }

 private:
  platform::window_id window_ = 0;
};

}  // namespace velor
