#pragma once
// Delivery of posted messages to windows that live in the toolkit (Qt): the
// window registers a sink under its native id. post_message calls the sink on
// the posting thread, one call at a time per sink, in the order of the posts.
// The sink must be thread-safe and return quickly (the Qt side queues an
// event). Once unregister_message_sink returns, the sink is never called again.
#include "platform/window/message.h"

#include <functional>

namespace platform {

using message_sink = std::function<void(const message&)>;

// False for window 0, an empty sink, or a window that already has one.
bool register_message_sink(window_id window, message_sink sink);
// Waits for a delivery in progress on another thread; false when none was set.
bool unregister_message_sink(window_id window);

}  // namespace platform
