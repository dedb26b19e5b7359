#pragma once
// Another client of the test display: stands for the toolkit's host window,
// the window manager, the keyboard or a stranger, seen from outside.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace velor_test {

class x_client {
 public:
  x_client() : c_(xcb_connect(nullptr, nullptr)) {
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
  }
  ~x_client() { xcb_disconnect(c_); }
  x_client(const x_client&) = delete;
  x_client& operator=(const x_client&) = delete;

  bool ok() const { return !xcb_connection_has_error(c_); }
  xcb_connection_t* c() const { return c_; }
  bool is_root(xcb_window_t w) const { return w == screen_->root; }
  xcb_window_t root() const { return screen_->root; }

  // A mapped top-level that asks for keys (as a host panel does).
  xcb_window_t create_window(int w, int h) {
    xcb_window_t id = xcb_generate_id(c_);
    const uint32_t mask = XCB_EVENT_MASK_KEY_PRESS;
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, id, screen_->root, 0, 0, w, h, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    xcb_map_window(c_, id);
    sync();
    return id;
  }
  void destroy_window(xcb_window_t id) {
    xcb_destroy_window(c_, id);
    sync();
  }
  // Closes the connection of the client that owns the window.
  void kill_owner_of(xcb_window_t id) {
    xcb_kill_client(c_, id);
    sync();
  }

  xcb_atom_t atom(const char* name) {
    auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr);
    xcb_atom_t a = r ? r->atom : 0;
    std::free(r);
    return a;
  }
  void send_client_message(xcb_window_t to, xcb_atom_t type, uint32_t d0, uint32_t d1) {
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = to;
    ev.type = type;
    ev.data.data32[0] = d0;
    ev.data.data32[1] = d1;
    xcb_send_event(c_, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
    sync();
  }
  // The window manager's close request.
  void close_box(xcb_window_t w) {
    send_client_message(w, atom("WM_PROTOCOLS"), atom("WM_DELETE_WINDOW"), 0);
  }
  void send_key(xcb_window_t to, uint32_t keysym) {
    xcb_key_press_event_t ev{};
    ev.response_type = XCB_KEY_PRESS;
    ev.detail = keycode_of(keysym);
    ev.root = screen_->root;
    ev.event = to;
    ev.same_screen = 1;
    xcb_send_event(c_, 0, to, XCB_EVENT_MASK_KEY_PRESS, reinterpret_cast<const char*>(&ev));
    sync();
  }

  // What all clients select on the window (this one selects nothing on it).
  uint32_t event_mask_of(xcb_window_t w) {
    auto* r = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
    uint32_t mask = r ? r->all_event_masks : 0;
    std::free(r);
    return mask;
  }
  bool mapped(xcb_window_t w) {
    auto* r = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
    bool m = r && r->map_state != XCB_MAP_STATE_UNMAPPED;
    std::free(r);
    return m;
  }
  // Bottom to top.
  std::vector<xcb_window_t> children(xcb_window_t w) {
    std::vector<xcb_window_t> out;
    auto* r = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr);
    if (!r) return out;
    out.assign(xcb_query_tree_children(r), xcb_query_tree_children(r) + xcb_query_tree_children_length(r));
    std::free(r);
    return out;
  }
  xcb_window_t parent_of(xcb_window_t w) {
    auto* r = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr);
    xcb_window_t p = r ? r->parent : 0;
    std::free(r);
    return p;
  }
  std::string property_text(xcb_window_t w, xcb_atom_t property) {
    auto* r = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    std::string text;
    if (r)
      text.assign(static_cast<const char*>(xcb_get_property_value(r)),
                  xcb_get_property_value_length(r));
    std::free(r);
    return text;
  }
  // Takes a key combination on the root window, as another program's hot key.
  void grab_key(uint32_t keysym, uint16_t modifiers) {
    xcb_grab_key(c_, 0, screen_->root, modifiers, keycode_of(keysym), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    sync();
  }
  // Removes what a window manager that left wrote on the root window (its
  // name, its list of what it supports, the active window): the display is
  // as one that never had a manager.
  void clear_window_manager_traces() {
    auto* r = xcb_list_properties_reply(c_, xcb_list_properties(c_, screen_->root), nullptr);
    if (!r) return;
    const xcb_atom_t* atoms = xcb_list_properties_atoms(r);
    for (int i = 0; i < xcb_list_properties_atoms_length(r); ++i) {
      auto* n = xcb_get_atom_name_reply(c_, xcb_get_atom_name(c_, atoms[i]), nullptr);
      if (!n) continue;
      const std::string name(xcb_get_atom_name_name(n), static_cast<size_t>(xcb_get_atom_name_name_length(n)));
      std::free(n);
      if (name.rfind("_NET_", 0) == 0 || name.rfind("_OB_", 0) == 0) xcb_delete_property(c_, screen_->root, atoms[i]);
    }
    std::free(r);
    sync();
  }
  // A round trip: everything sent before has been processed by the server.
  void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

 private:
  uint8_t keycode_of(uint32_t keysym) {
    const xcb_setup_t* s = xcb_get_setup(c_);
    auto* r = xcb_get_keyboard_mapping_reply(
        c_, xcb_get_keyboard_mapping(c_, s->min_keycode, s->max_keycode - s->min_keycode + 1), nullptr);
    uint8_t code = 0;
    if (!r) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
    for (int k = 0; k <= s->max_keycode - s->min_keycode && !code; ++k)
      if (syms[k * r->keysyms_per_keycode] == keysym) code = static_cast<uint8_t>(s->min_keycode + k);
    std::free(r);
    return code;
  }

  xcb_connection_t* c_;
  xcb_screen_t* screen_;
};

}  // namespace velor_test
