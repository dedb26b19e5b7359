#pragma once
// Windows virtual-key codes for X keysyms, as the engine's key handling and
// the hot keys expect them (VK_SPACE 32, VK_PRIOR 33, VK_LEFT 37, 'A' 65 ...).
#include <cstdint>

namespace platform {

// 0 for a keysym without a virtual key.
uint32_t virtual_key_from_keysym(uint32_t keysym);
// The keysym that produces a virtual key (lower-case letters); 0 when none.
uint32_t keysym_from_virtual_key(uint32_t virtual_key);
// The virtual key of an X key code, read from the key's unshifted symbol as
// the display maps it (Shift+1 is still '1'); 0 when none or no display.
uint32_t virtual_key_from_keycode(uint8_t keycode);

}  // namespace platform
