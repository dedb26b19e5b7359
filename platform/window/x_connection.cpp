/*
 * Opens a display connection on demand, shares it among callers and reads its events on a thread
 * of its own. That thread sorts the events and hands them to the window table or the hot keys,
 * with key codes translated through a cached keymap. When reading fails, the thread marks the
 * connection broken and has its windows dropped; the next get() then replaces it. Callers hold
 * shared pointers, so a replaced connection lasts until its last user lets go.
 */
#include "platform/window/x_connection.h"

#include "platform/window/hot_key_table.h"
#include "platform/window/virtual_key.h"
#include "platform/window/window_table.h"

#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include "platform/crash/crash_dispatcher.h"

namespace platform::window_detail {

namespace {

// The mutex covers testing, dropping and opening, so two threads that ask at once get the same
// connection.
struct current_connection {
  std::mutex mutex;
  std::shared_ptr<x_connection> live;
};

current_connection& holder() {
  static auto* h = new current_connection;  // never destroyed: the event thread outlives exit
  return *h;
}

}  // namespace

std::shared_ptr<x_connection> x_connection::get() {
  auto& h = holder();
  std::lock_guard<std::mutex> lock(h.mutex);
  if (h.live && !h.live->broken()) return h.live;
  // Dropping the last reference runs the destructor, which joins the event thread while this lock
  // is held. Code run by the event thread must therefore not wait for this lock.
  h.live.reset();
  int screen_number = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screen_number);
  // xcb_connect returns an object even when it fails; the error shows here, and the object still
  // has to be released with xcb_disconnect.
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return nullptr;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  // The display name selects the screen: ":0.1" gives 1, so one step is taken. A number beyond the
  // list leaves rem at 0.
  for (int i = 0; i < screen_number && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) {
    xcb_disconnect(c);
    return nullptr;
  }
  h.live.reset(new x_connection(c, it.data));
  return h.live;
}

std::shared_ptr<x_connection> x_connection::existing() {
  auto& h = holder();
  std::lock_guard<std::mutex> lock(h.mutex);
  if (h.live && !h.live->broken()) return h.live;
  return nullptr;
}

// The event thread starts last because it reads the atoms without a lock and needs the keymap from
// its first key press.
x_connection::x_connection(xcb_connection_t* c, xcb_screen_t* screen) : c_(c), screen_(screen) {
  wm_protocols = intern("WM_PROTOCOLS");
  wm_delete_window = intern("WM_DELETE_WINDOW");
  net_wm_name = intern("_NET_WM_NAME");
  utf8_string = intern("UTF8_STRING");
  net_wm_state = intern("_NET_WM_STATE");
  net_wm_state_above = intern("_NET_WM_STATE_ABOVE");
  load_keymap();
  events_ = std::thread([this] { run_events(); });
}

x_connection::~x_connection() {
  // Only ever destroyed off the event thread. Shutting the socket wakes it.
  if (!broken_) shutdown(xcb_get_file_descriptor(c_), SHUT_RDWR);
  // The thread must have ended before the disconnect, as it reads from c_ until then.
  if (events_.joinable()) events_.join();
  xcb_disconnect(c_);
}

bool x_connection::check(xcb_void_cookie_t cookie) const {
  xcb_generic_error_t* error = xcb_request_check(c_, cookie);
  if (error) {
    std::free(error);
    return false;
  }
  // xcb_request_check also returns null when the connection has failed, so a missing error alone
  // does not prove success.
  return !xcb_connection_has_error(c_);
}

xcb_atom_t x_connection::intern(const char* name) const {
  // The 0 asks the server to create the atom if it does not exist yet. Without a reply the result
  // is XCB_ATOM_NONE.
  auto cookie = xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c_, cookie, nullptr);
  if (!reply) return XCB_ATOM_NONE;
  xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

void x_connection::load_keymap() {
  const xcb_setup_t* setup = xcb_get_setup(c_);
  uint8_t first = setup->min_keycode;
  // Key codes lie between 8 and 255, so the count is at most 248 and fits the byte.
  uint8_t count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
  auto cookie = xcb_get_keyboard_mapping(c_, first, count);
  xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(c_, cookie, nullptr);
  // Taken after the reply has arrived, so key lookups do not wait for the server. Without a reply
  // the list stays empty and keysym() gives 0.
  std::lock_guard<std::mutex> lock(keymap_mutex_);
  keysyms_.clear();
  if (!reply) return;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
  int n = xcb_get_keyboard_mapping_keysyms_length(reply);
  keysyms_.assign(syms, syms + n);
  min_keycode_ = first;
  keysyms_per_code_ = reply->keysyms_per_keycode;
  std::free(reply);
}

uint32_t x_connection::keysym(uint8_t keycode) {
  std::lock_guard<std::mutex> lock(keymap_mutex_);
  if (keysyms_per_code_ <= 0 || keycode < min_keycode_) return 0;
  // The list holds one row per key code, and the first entry of a row is the unshifted symbol.
  // With a minimum of 8 and 7 symbols per code, key code 38 starts at 30 * 7 = 210.
  size_t index = static_cast<size_t>(keycode - min_keycode_) * keysyms_per_code_;
  return index < keysyms_.size() ? keysyms_[index] : 0;
}

std::vector<uint8_t> x_connection::keycodes(uint32_t sym) {
  std::lock_guard<std::mutex> lock(keymap_mutex_);
  std::vector<uint8_t> codes;
  if (keysyms_per_code_ <= 0 || sym == 0) return codes;
  for (size_t i = 0; i < keysyms_.size(); ++i) {
    // Reverses the index: with the same layout, entry 212 gives 8 + 212 / 7 = 38. Entries of one
    // code are adjacent, so comparing with the last result is enough to avoid duplicates.
    const auto code = static_cast<uint8_t>(min_keycode_ + i / keysyms_per_code_);
    if (keysyms_[i] == sym && (codes.empty() || codes.back() != code)) codes.push_back(code);
  }
  return codes;
}

void x_connection::run_events() {
  install_thread_alt_stack();
  // The wait returns null once the connection fails, which includes the socket shutdown in the
  // destructor.
  while (xcb_generic_event_t* e = xcb_wait_for_event(c_)) {
    handle(e);
    std::free(e);
  }
  // Set before the owners are told, so that one of them asking for a connection gets a new one and
  // not this.
  broken_ = true;
  on_x_connection_lost();
}

void x_connection::handle(const xcb_generic_event_t* e) {
  // The top bit marks events sent by another client. Masking it lets the configure events that
  // window managers send themselves count like the server's own.
  switch (e->response_type & 0x7F) {
    case XCB_CONFIGURE_NOTIFY: {
      auto* ev = reinterpret_cast<const xcb_configure_notify_event_t*>(e);
      // Equal ids mean the window reported on itself; a parent that watches its children would get
      // their events with its own id in event.
      if (ev->event == ev->window) on_x_resized(ev->window, ev->width, ev->height);
      break;
    }
    case XCB_EXPOSE: {
      auto* ev = reinterpret_cast<const xcb_expose_event_t*>(e);
      // count tells how many exposures are still to follow: a series of 2, 1, 0 gives one paint,
      // at the end.
      if (ev->count == 0) on_x_exposed(ev->window);
      break;
    }
    case XCB_KEY_PRESS: {
      auto* ev = reinterpret_cast<const xcb_key_press_event_t*>(e);
      if (ev->event == screen_->root) {  // a key we grabbed as a hot key
        on_x_hot_key(ev->detail, ev->state);
        break;
      }
      uint32_t vk = virtual_key_from_keysym(keysym(ev->detail));
      // Keys without a virtual key are dropped. The raw key code goes along for the scan code in
      // lparam.
      if (vk) on_x_key(ev->event, vk, ev->detail);
      break;
    }
    case XCB_CLIENT_MESSAGE: {
      // Only the window manager's close request is taken: data from other
      // clients never becomes a message.
      auto* ev = reinterpret_cast<const xcb_client_message_event_t*>(e);
      if (ev->format == 32 && ev->type == wm_protocols && ev->data.data32[0] == wm_delete_window)
        on_x_close_request(ev->window);
      break;
    }
    case XCB_DESTROY_NOTIFY: {
      auto* ev = reinterpret_cast<const xcb_destroy_notify_event_t*>(e);
      if (ev->event == ev->window) on_x_destroyed(ev->window);
      break;
    }
    // The server sends this to clients unasked when the keyboard layout changes; without the
    // reload, keys would keep their old meaning.
    case XCB_MAPPING_NOTIFY:
      load_keymap();
      break;
    default:
      break;  // errors of unchecked requests and events we do not use
  }
}

}  // namespace platform::window_detail
