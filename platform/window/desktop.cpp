/*
 * Asks the X server about the pointer and the window tree, and changes a window's state, stacking
 * or position through the window manager where one runs. The queries wait for the server's reply,
 * so their answers are current rather than cached. Changes to a managed window go as client
 * messages to the root window, where the manager listens; otherwise the window's property and
 * stacking are changed directly. Whether a manager runs is asked anew at each topmost change, as
 * it can come and go.
 */
#include "platform/window/desktop.h"

#include "platform/window/x_connection.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {

using window_detail::x_connection;

namespace {

// Owns a reply that xcb allocated with malloc and frees it at the end of the scope. A copy would
// free the same reply twice, so keep it a local; a null reply is allowed and tests false.
template <typename T>
struct reply_ptr {
  T* p;
  explicit reply_ptr(T* reply) : p(reply) {}
  ~reply_ptr() { std::free(p); }
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

// A request's error comes back here rather than to the connection's event
// thread (a window that is gone is an answer, not a fault).
struct error_slot {
  xcb_generic_error_t* e = nullptr;
  ~error_slot() { std::free(e); }
  xcb_generic_error_t** out() { return &e; }
};

}  // namespace

bool get_cursor_pos(int& x, int& y) {
  auto xc = x_connection::get();
  if (!xc) return false;
  reply_ptr<xcb_query_pointer_reply_t> r(
      xcb_query_pointer_reply(xc->raw(), xcb_query_pointer(xc->raw(), xc->screen()->root), nullptr));
  if (!r) return false;
  x = r->root_x;
  y = r->root_y;
  return true;
}

bool get_cursor_pos_in(window_id window, int& x, int& y) {
  auto xc = x_connection::get();
  if (!xc || window == 0) return false;
  error_slot error;
  reply_ptr<xcb_query_pointer_reply_t> r(xcb_query_pointer_reply(
      xc->raw(), xcb_query_pointer(xc->raw(), static_cast<xcb_window_t>(window)), error.out()));
  // When the pointer is on another screen the reply still comes, but its window coordinates mean
  // nothing.
  if (!r || !r->same_screen) return false;
  x = r->win_x;
  y = r->win_y;
  return true;
}

bool get_window_origin(window_id window, int& x, int& y) {
  auto xc = x_connection::get();
  if (!xc || window == 0) return false;
  error_slot error;
  reply_ptr<xcb_translate_coordinates_reply_t> r(xcb_translate_coordinates_reply(
      xc->raw(), xcb_translate_coordinates(xc->raw(), static_cast<xcb_window_t>(window), xc->screen()->root, 0, 0),
      error.out()));
  if (!r) return false;
  x = r->dst_x;
  y = r->dst_y;
  return true;
}

window_id top_level_at_cursor() {
  auto xc = x_connection::get();
  if (!xc) return 0;
  reply_ptr<xcb_query_pointer_reply_t> r(
      xcb_query_pointer_reply(xc->raw(), xcb_query_pointer(xc->raw(), xc->screen()->root), nullptr));
  // The child of the root that holds the pointer is the top-level window; X reports none as 0,
  // which is also the answer for a failed query.
  return r ? r->child : 0;
}

// Climbs from parent to parent until the next one is the root. For a client inside a frame the
// first pass moves to the frame, and the second finds the root above it and returns the frame. The
// root itself has no parent and is returned as it is.
window_id top_level_of(window_id window) {
  auto xc = x_connection::get();
  if (!xc || window == 0) return 0;
  const xcb_window_t root = xc->screen()->root;
  auto current = static_cast<xcb_window_t>(window);
  // A window manager nests a client a level or two deep; the bound is a guard.
  for (int depth = 0; depth < 64; ++depth) {
    error_slot error;
    reply_ptr<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(xc->raw(), xcb_query_tree(xc->raw(), current), error.out()));
    if (!tree) return 0;
    if (tree->parent == root || tree->parent == XCB_NONE) return current;
    current = tree->parent;
  }
  return 0;
}

}  // namespace platform

namespace platform {

// Follows the trail a manager leaves: the atom, the root property it names, and the window in that
// property. Each step can fail, and the last one proves the window still exists.
bool window_manager_running() {
  auto xc = x_connection::get();
  if (!xc) return false;
  xcb_connection_t* c = xc->raw();
  // The 1 asks for the atom only if it exists already, so the question creates nothing; 24 is the
  // length of the name.
  reply_ptr<xcb_intern_atom_reply_t> atom(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, 24, "_NET_SUPPORTING_WM_CHECK"), nullptr));
  if (!atom || atom->atom == XCB_NONE) return false;
  reply_ptr<xcb_get_property_reply_t> prop(xcb_get_property_reply(
      c, xcb_get_property(c, 0, xc->screen()->root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr));
  // A missing property or one of another type comes back with no value, so at least the 4 bytes of
  // one window id must be there before it is read.
  if (!prop || xcb_get_property_value_length(prop.p) < 4) return false;
  const xcb_window_t check = *static_cast<xcb_window_t*>(xcb_get_property_value(prop.p));
  error_slot error;
  // A manager that went away leaves the property naming a window that is gone.
  reply_ptr<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, check), error.out()));
  return static_cast<bool>(geometry);
}

}  // namespace platform

namespace platform {

namespace {

// Creates the atom when the server does not know the name yet, so XCB_NONE here means the request
// failed.
xcb_atom_t intern(xcb_connection_t* c, const char* name) {
  reply_ptr<xcb_intern_atom_reply_t> r(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
  return r ? r->atom : XCB_NONE;
}

}  // namespace

// Reads the list, edits a copy and writes it back whole, so the window's other states survive. The
// steps are separate requests: a change another client makes between them is overwritten.
bool set_window_state_property(window_id window, const char* state, bool on) {
  auto xc = x_connection::get();
  if (!xc || window == 0) return false;
  xcb_connection_t* c = xc->raw();
  const xcb_atom_t list_atom = intern(c, "_NET_WM_STATE"), state_atom = intern(c, state);
  if (list_atom == XCB_NONE || state_atom == XCB_NONE) return false;
  const auto w = static_cast<xcb_window_t>(window);
  error_slot error;
  reply_ptr<xcb_get_property_reply_t> prop(
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, list_atom, XCB_ATOM_ATOM, 0, 64), error.out()));
  if (!prop) return false;
  const auto* old = static_cast<const xcb_atom_t*>(xcb_get_property_value(prop.p));
  std::vector<xcb_atom_t> atoms;
  // Dropping the state first, also when it is to be added, keeps it from appearing twice. The
  // length is in bytes, so a value of 12 holds three atoms, and a window without the property
  // starts with an empty list.
  for (int i = 0; i < xcb_get_property_value_length(prop.p) / 4; ++i)
    if (old[i] != state_atom) atoms.push_back(old[i]);
  if (on) atoms.push_back(state_atom);
  return xc->check(xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, w, list_atom, XCB_ATOM_ATOM, 32,
                                               static_cast<uint32_t>(atoms.size()), atoms.data()));
}

bool set_window_topmost(window_id window, bool on) {
  auto xc = x_connection::get();
  if (!xc || window == 0) return false;
  xcb_connection_t* c = xc->raw();
  const auto w = static_cast<xcb_window_t>(window);
  error_slot error;
  reply_ptr<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), error.out()));
  if (!attributes) return false;
  // A window that is mapped but hidden by an unmapped ancestor still counts as mapped.
  const bool mapped = attributes->map_state != XCB_MAP_STATE_UNMAPPED;
  if (mapped && window_manager_running()) {
    // The manager owns the state list of a window it manages: ask it.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = w;
    message.type = intern(c, "_NET_WM_STATE");
    message.data.data32[0] = on ? 1 : 0;  // add or remove
    message.data.data32[1] = intern(c, "_NET_WM_STATE_ABOVE");
    message.data.data32[3] = 1;  // a normal application asks
    // The message goes to the root with the substructure masks because a manager selects those
    // events there; sent to the window itself it would not reach the manager.
    return xc->check(xcb_send_event_checked(c, 0, xc->screen()->root,
                                            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                            reinterpret_cast<const char*>(&message)));
  }
  if (!set_window_state_property(window, "_NET_WM_STATE_ABOVE", on)) return false;
  // An unmapped window needs no raising yet, and switching off leaves the present stacking order
  // alone.
  if (!mapped || !on) return true;
  const uint32_t above = XCB_STACK_MODE_ABOVE;
  return xc->check(xcb_configure_window_checked(c, w, XCB_CONFIG_WINDOW_STACK_MODE, &above));
}

}  // namespace platform

namespace platform {

// Sends the request only after finding it in the root's _NET_SUPPORTED list, so that a caller gets
// false, and can move the window itself, instead of waiting for a drag that never starts.
bool begin_move_resize(window_id window, int x, int y, move_resize what, int button) {
  auto xc = x_connection::get();
  if (!xc || window == 0) return false;
  xcb_connection_t* c = xc->raw();
  const xcb_window_t root = xc->screen()->root;
  const xcb_atom_t supported = intern(c, "_NET_SUPPORTED"), request = intern(c, "_NET_WM_MOVERESIZE");
  reply_ptr<xcb_get_property_reply_t> list(
      xcb_get_property_reply(c, xcb_get_property(c, 0, root, supported, XCB_ATOM_ATOM, 0, 1024), nullptr));
  if (!list || request == XCB_NONE) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(list.p));
  // The value's length is in bytes and an atom takes 4, so 200 bytes mean 50 atoms; an absent
  // property gives 0 and the search fails.
  const int count = xcb_get_property_value_length(list.p) / 4;
  if (std::find(atoms, atoms + count, request) == atoms + count) return false;

  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = static_cast<xcb_window_t>(window);
  message.type = request;
  message.data.data32[0] = static_cast<uint32_t>(x);
  message.data.data32[1] = static_cast<uint32_t>(y);
  // The enum's values are the protocol's direction numbers and go out unchanged: move is sent as
  // 8.
  message.data.data32[2] = static_cast<uint32_t>(what);
  message.data.data32[3] = static_cast<uint32_t>(button);
  message.data.data32[4] = 1;  // a normal application asks
  // The result speaks for the sending alone; whether the manager then starts the drag is not
  // reported.
  return xc->check(xcb_send_event_checked(c, 0, root,
                                          XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                          reinterpret_cast<const char*>(&message)));
}

}  // namespace platform
