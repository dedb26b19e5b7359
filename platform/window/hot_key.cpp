/*
 * Turns key combinations into grabs on the X root window, and the resulting key presses back into
 * posted messages. Registration translates the virtual key to keycodes, grabs them and records
 * them in one process-wide table; on_x_hot_key later finds a press there by keycode and modifiers.
 * The table's mutex stays held across the grab requests, so the duplicate test, the grabs and the
 * new entry count as one step.
 */
#include "platform/window/hot_key.h"

#include "platform/window/hot_key_table.h"
#include "platform/window/virtual_key.h"
#include "platform/window/window.h"
#include "platform/window/x_connection.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform {

namespace {

using window_detail::x_connection;

struct hot_key {
  window_id window;
  int id;
  uint32_t modifiers;
  uint32_t virtual_key;
  // Kept beside the original modifiers: this mask is compared with key presses, while the original
  // flags go back out in the message's lparam.
  uint16_t x_modifiers;
  std::vector<uint8_t> keycodes;
};

struct hot_key_table {
  std::mutex mutex;
  std::vector<hot_key> keys;
};

hot_key_table& table() {
  static auto* t = new hot_key_table;  // never destroyed: the event thread outlives exit
  return *t;
}

// The modifiers a hot key names; Caps Lock and Num Lock (Mod2) do not count.
constexpr uint16_t counted_modifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
// X matches a grab's modifiers exactly, so every lock state needs a grab of its own: one keycode
// takes four.
constexpr uint16_t lock_variants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

uint16_t x_modifiers_of(uint32_t modifiers) {
  uint16_t mask = 0;
  if (modifiers & mod_alt) mask |= XCB_MOD_MASK_1;
  if (modifiers & mod_control) mask |= XCB_MOD_MASK_CONTROL;
  if (modifiers & mod_shift) mask |= XCB_MOD_MASK_SHIFT;
  if (modifiers & mod_win) mask |= XCB_MOD_MASK_4;
  return mask;
}

void ungrab(x_connection& x, const std::vector<uint8_t>& keycodes, uint16_t x_modifiers) {
  for (uint8_t code : keycodes)
    for (uint16_t lock : lock_variants)
      xcb_ungrab_key(x.raw(), code, x.screen()->root, static_cast<uint16_t>(x_modifiers | lock));
  xcb_flush(x.raw());
}

}  // namespace

bool register_hot_key(window_id window, int id, uint32_t modifiers, uint32_t virtual_key) {
  if (window == 0 || virtual_key == 0) return false;
  std::shared_ptr<x_connection> x = x_connection::get();
  if (!x) return false;
  hot_key key{window, id, modifiers, virtual_key, x_modifiers_of(modifiers),
              x->keycodes(keysym_from_virtual_key(virtual_key))};
  if (key.keycodes.empty()) return false;

  auto& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  // Comparing masks and keycodes instead of virtual keys also catches two different virtual keys
  // that lead to the same physical keys.
  for (const hot_key& k : t.keys)
    if ((k.window == window && k.id == id) || (k.x_modifiers == key.x_modifiers && k.keycodes == key.keycodes))
      return false;
  // Checked: a combination another client holds fails with BadAccess.
  std::vector<xcb_void_cookie_t> grabs;
  for (uint8_t code : key.keycodes)
    for (uint16_t lock_mask : lock_variants)
      grabs.push_back(xcb_grab_key_checked(x->raw(), 0, x->screen()->root,
                                           static_cast<uint16_t>(key.x_modifiers | lock_mask), code,
                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  bool all = true;
  // The check stands before && so that each cookie is still checked after one has failed.
  for (xcb_void_cookie_t cookie : grabs) all = x->check(cookie) && all;
  if (!all) {
    // Takes back the variants that did succeed. For one that failed this has no effect, since X
    // releases only the client's own grabs.
    ungrab(*x, key.keycodes, key.x_modifiers);
    return false;
  }
  t.keys.push_back(std::move(key));
  return true;
}

bool unregister_hot_key(window_id window, int id) {
  auto& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = std::find_if(t.keys.begin(), t.keys.end(),
                         [&](const hot_key& k) { return k.window == window && k.id == id; });
  if (it == t.keys.end()) return false;
  if (std::shared_ptr<x_connection> x = x_connection::existing()) ungrab(*x, it->keycodes, it->x_modifiers);
  t.keys.erase(it);
  return true;
}

namespace window_detail {

void on_x_hot_key(uint8_t keycode, uint16_t state) {
  // Drops the lock bits: Control pressed with Num Lock on arrives as 0x14 and is compared as 0x04.
  const uint16_t pressed = state & counted_modifiers;
  window_id window = 0;
  int id = 0;
  intptr_t lparam = 0;
  {
    auto& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    for (const hot_key& k : t.keys) {
      if (k.x_modifiers != pressed ||
          std::find(k.keycodes.begin(), k.keycodes.end(), keycode) == k.keycodes.end())
        continue;
      window = k.window;
      id = k.id;
      // The shift binds tighter than the or: mod_control (2) with virtual key 65 gives 65 * 65536
      // + 2 = 4259842.
      lparam = static_cast<intptr_t>(k.modifiers | k.virtual_key << 16);
      break;
    }
  }
  // Posted after the table's mutex is released, because a sink runs inside post_message and may
  // itself register or unregister a hot key.
  if (window) post_message(window, wm::hot_key, static_cast<uintptr_t>(id), lparam);
}

}  // namespace window_detail

}  // namespace platform
