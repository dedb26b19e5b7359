#pragma once
// Global hot keys (stand for RegisterHotKey and UnregisterHotKey): a key
// combination grabbed on the display's root window, so that it reaches us
// whichever window has the focus. Each press is posted to the registered
// window as wm::hot_key with the hot key's id.
#include "platform/window/message.h"

namespace platform {

// Modifier flags (MOD_ALT, MOD_CONTROL, MOD_SHIFT, MOD_WIN).
constexpr uint32_t mod_alt = 1;
constexpr uint32_t mod_control = 2;
constexpr uint32_t mod_shift = 4;
constexpr uint32_t mod_win = 8;

// Grabs the virtual key with exactly these modifiers (also while Caps Lock or
// Num Lock is on). False for window 0, key 0 (X would grab every key), a key
// the keyboard cannot produce, an id the window already uses, a combination
// already registered, no display, or a combination another client holds.
bool register_hot_key(window_id window, int id, uint32_t modifiers, uint32_t virtual_key);
// False when the window has no hot key of that id.
bool unregister_hot_key(window_id window, int id);

}  // namespace platform
