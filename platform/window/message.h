#pragma once
// Window handles and messages of the platform layer (stand for HWND, MSG and
// the window-message numbers). A window id is the X11 window id, for windows
// of our own and for windows of the toolkit alike; 0 names no window.
#include <cstdint>
#include <functional>

namespace platform {

using window_id = uint64_t;

struct message {
  window_id window = 0;
  uint32_t id = 0;
  uintptr_t wparam = 0;
  intptr_t lparam = 0;
};

// Message numbers keep their Windows values; they travel as plain numbers.
namespace wm {
constexpr uint32_t null = 0;
constexpr uint32_t create = 1;
constexpr uint32_t destroy = 2;
constexpr uint32_t size = 5;           // lparam: width in the low 16 bits, height above
constexpr uint32_t paint = 15;
constexpr uint32_t close = 16;
constexpr uint32_t quit = 18;          // wparam: the exit code
constexpr uint32_t erase_background = 20;
constexpr uint32_t nc_create = 129;    // lparam: the creation parameter
constexpr uint32_t key_down = 256;     // wparam: virtual-key code
constexpr uint32_t sys_command = 274;
constexpr uint32_t timer = 275;        // wparam: the timer id
constexpr uint32_t hot_key = 786;      // wparam: the hot key's id; lparam: modifiers | virtual key << 16
constexpr uint32_t user = 1024;
}  // namespace wm

// Packs a size the way wm::size carries it.
constexpr intptr_t size_lparam(int width, int height) {
  return static_cast<intptr_t>((static_cast<uint32_t>(height) & 0xFFFFu) << 16 |
                               (static_cast<uint32_t>(width) & 0xFFFFu));
}
constexpr int lparam_low_word(intptr_t l) { return static_cast<int>(l & 0xFFFF); }
constexpr int lparam_high_word(intptr_t l) { return static_cast<int>((l >> 16) & 0xFFFF); }

// A window procedure: (window, message id, wparam, lparam) -> result.
using window_procedure = std::function<intptr_t(window_id, uint32_t, uintptr_t, intptr_t)>;

}  // namespace platform
