#pragma once
// Internal: delivery of the grabbed hot keys.
#include <cstdint>

namespace platform::window_detail {

// From the event thread: a grabbed key was pressed with the X modifier state.
void on_x_hot_key(uint8_t keycode, uint16_t state);

}  // namespace platform::window_detail
