/*
 * Carries a platform message through Qt's event queue and owns the text that one message id packs
 * into its wparam.
 */
#include "app/messages/window_message_event.h"

#include "PlayCore/play_core_model.h"

#include <cstdlib>

namespace velor {

QEvent::Type WindowMessageEvent::EventType() {
  // The static registers the type once, so later calls return the same number to compare with.
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

WindowMessageEvent::WindowMessageEvent(const platform::message& m) : QEvent(EventType()), message_(m) {}

WindowMessageEvent::~WindowMessageEvent() {
  // The engine allocates the text with malloc.
  if (message_.id == WM_PLAY_MEDIA_INFO) std::free(reinterpret_cast<void*>(message_.wparam));
}

const char* WindowMessageEvent::text() const {
  return message_.id == WM_PLAY_MEDIA_INFO ? reinterpret_cast<const char*>(message_.wparam) : nullptr;
}

}  // namespace velor
