#pragma once
// The part of a window that takes the pointer (stands for a hit test that
// answers HTTRANSPARENT elsewhere): presses and moves outside it go to the
// windows below. Independent of what the window shows.
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <vector>

namespace platform {

// Sets the input region of `window` to the union of `rects` (window
// coordinates); an empty list lets every press through. False without a
// display, without the shape extension, or when the window is unknown.
bool set_input_shape(window_id window, const std::vector<window_rect>& rects);

}  // namespace platform
