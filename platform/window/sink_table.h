#pragma once
// Internal: delivery to registered message sinks.
#include "platform/window/message.h"

namespace platform::window_detail {

// Calls the window's sink; false when it has none.
bool deliver_to_sink(const message& m);
bool has_sink(window_id window);

}  // namespace platform::window_detail
