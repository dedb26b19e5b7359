#pragma once
// Internal: the layer's one X display connection and its event thread. Every
// request is checked: the toolkit in the same process hides X errors, so a
// failure must come back to the caller. When the connection breaks, the
// windows on it are dropped and their owners' message loops end with an
// error; the next use opens a new connection.
#include <xcb/xcb.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::window_detail {

class x_connection {
 public:
  // The live connection, opened when needed; null without a display.
  static std::shared_ptr<x_connection> get();
  // The live connection when one is open; never opens one.
  static std::shared_ptr<x_connection> existing();

  ~x_connection();
  x_connection(const x_connection&) = delete;
  x_connection& operator=(const x_connection&) = delete;

  xcb_connection_t* raw() const { return c_; }
  xcb_screen_t* screen() const { return screen_; }
  bool broken() const { return broken_; }

  // Flushes and waits for the server's verdict on a checked request.
  bool check(xcb_void_cookie_t cookie) const;

  xcb_atom_t wm_protocols = 0, wm_delete_window = 0, net_wm_name = 0, utf8_string = 0,
             net_wm_state = 0, net_wm_state_above = 0;

  // The unshifted keysym of a key code (0 when unknown).
  uint32_t keysym(uint8_t keycode);
  // Every key code that produces the keysym, at any shift level.
  std::vector<uint8_t> keycodes(uint32_t keysym);

 private:
  x_connection(xcb_connection_t* c, xcb_screen_t* screen);
  xcb_atom_t intern(const char* name) const;
  void load_keymap();
  void run_events();
  void handle(const xcb_generic_event_t* e);

  xcb_connection_t* const c_;
  xcb_screen_t* const screen_;
  std::atomic<bool> broken_{false};
  std::mutex keymap_mutex_;
  uint8_t min_keycode_ = 0;
  int keysyms_per_code_ = 0;
  std::vector<uint32_t> keysyms_;
  std::thread events_;
};

}  // namespace platform::window_detail
