/*
 * Turns window calls into checked X requests and keeps a record for each window created here,
 * holding its procedure, owner thread and queue. Creation makes the X window first, files the
 * record, then lets the procedure refuse twice; a refusal undoes what exists so far. Messages
 * travel through the record: a post goes to the owner's queue, while a send calls the procedure
 * directly on the owner thread or waits on a shared slot from another thread. Moving, showing,
 * raising and focusing need just an X id, so they skip the table.
 */
#include "platform/window/window.h"

#include "platform/window/sink_table.h"
#include "platform/window/thread_queue.h"
#include "platform/window/window_table.h"
#include "platform/window/x_connection.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace platform {

using namespace window_detail;

namespace {

constexpr int default_width = 640;
constexpr int default_height = 480;

// Must pass before x_id cuts an id to 32 bits: 0x100000001 would otherwise address window 1.
bool is_x_id(window_id w) { return w != 0 && w <= std::numeric_limits<uint32_t>::max(); }
xcb_window_t x_id(window_id w) { return static_cast<xcb_window_t>(w); }
// X refuses a width or height of 0, so 0 and negative sizes become 1; 40000 becomes 32767.
uint16_t x_extent(int v) { return static_cast<uint16_t>(std::clamp(v, 1, 32767)); }

// Structure notify brings the size and destroy events that the window table depends on, exposure
// brings the paints. Key presses left out of the mask propagate to the parent.
uint32_t event_mask(bool accepts_input) {
  uint32_t mask = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  if (accepts_input) mask |= XCB_EVENT_MASK_KEY_PRESS;
  return mask;
}

bool set_text_property(x_connection& x, xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
                       const std::string& text) {
  return x.check(xcb_change_property_checked(x.raw(), XCB_PROP_MODE_REPLACE, w, property, type, 8,
                                             static_cast<uint32_t>(text.size()), text.data()));
}

// Names, close protocol and stacking wish of a top-level window.
bool describe_top_level(x_connection& x, xcb_window_t w, const window_options& o) {
  // WM_CLASS holds two zero-terminated strings, instance and class. Both zeros count in size(), so
  // the name "abc" is sent as 8 bytes.
  std::string wm_class = o.class_name + '\0' + o.class_name + '\0';
  // The title is set twice, as the classic WM_NAME and as the UTF-8 name that newer window
  // managers prefer. The first refused property stops the chain.
  bool ok = set_text_property(x, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, o.title) &&
            set_text_property(x, w, x.net_wm_name, x.utf8_string, o.title) &&
            set_text_property(x, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, wm_class) &&
            x.check(xcb_change_property_checked(x.raw(), XCB_PROP_MODE_REPLACE, w, x.wm_protocols,
                                                XCB_ATOM_ATOM, 32, 1, &x.wm_delete_window));
  // Has to be set before the window is mapped: a window manager reads this property at mapping,
  // and later changes need a client message to the root window.
  if (ok && o.topmost)
    ok = x.check(xcb_change_property_checked(x.raw(), XCB_PROP_MODE_REPLACE, w, x.net_wm_state,
                                             XCB_ATOM_ATOM, 32, 1, &x.net_wm_state_above));
  return ok;
}

// Drops a window whose procedure refused its creation.
void abandon_creation(const std::shared_ptr<window_record>& record) {
  // Both marks go up before the removal, so a thread that already holds the record sees the window
  // as dead. The procedure gets no wm::destroy, since it turned down wm::nc_create.
  record->destroying = true;
  record->gone = true;
  remove_window(record->id);
  destroy_x_window(record->id);
}

// The callable must return the cookie of a checked request, because check() waits for the server's
// answer to exactly that request. Opens the connection if there is none yet.
template <typename Request>
bool x_request(window_id w, Request request) {
  if (!is_x_id(w)) return false;
  auto x = x_connection::get();
  return x && x->check(request(*x, x_id(w)));
}

}  // namespace

bool register_window_class(const std::string& name, window_procedure procedure) {
  return add_class(name, std::move(procedure));
}

bool unregister_window_class(const std::string& name) { return remove_class(name); }

window_id create_window(const window_options& o) {
  window_procedure procedure;
  if (!find_class(o.class_name, procedure)) return 0;
  if (o.parent != 0 && !is_x_id(o.parent)) return 0;
  auto x = x_connection::get();
  if (!x) return 0;
  const bool top_level = o.parent == 0;
  int width = o.width, height = o.height;
  // One bad extent replaces both: 800 x 0 becomes 640 x 480. A child of size 0 x 0 keeps its size
  // here and ends up 1 x 1 through x_extent.
  if (top_level && (width <= 0 || height <= 0)) {
    width = default_width;
    height = default_height;
  }
  xcb_window_t id = xcb_generate_id(x->raw());
  // xcb hands out -1 when it has no id to give, for instance on a broken connection.
  if (id == static_cast<xcb_window_t>(-1)) return 0;
  // X reads the values in ascending order of their mask bits: the back pixel comes before the
  // event mask.
  const uint32_t values[] = {x->screen()->black_pixel, event_mask(o.accepts_input)};
  auto cookie = xcb_create_window_checked(
      x->raw(), XCB_COPY_FROM_PARENT, id, top_level ? x->screen()->root : x_id(o.parent),
      static_cast<int16_t>(o.x), static_cast<int16_t>(o.y), x_extent(width), x_extent(height), 0,
      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
      values);
  if (!x->check(cookie)) return 0;
  // No record exists yet, so destroying the X window is the whole cleanup.
  if (top_level && !describe_top_level(*x, id, o)) {
    x->check(xcb_destroy_window_checked(x->raw(), id));
    return 0;
  }

  auto record = std::make_shared<window_record>();
  record->id = id;
  record->owner = std::this_thread::get_id();
  // Held weakly: once the owner's queue is freed, lock() gives null and posts and sends from other
  // threads fail instead of waiting.
  record->queue = current_queue();
  record->class_name = o.class_name;
  record->procedure = procedure;
  record->top_level = top_level;
  record->accepts_input = o.accepts_input;
  // Stores the clamped size, the one X really uses, so that a later configure event with the same
  // size does not count as a change.
  record->width = x_extent(width);
  record->height = x_extent(height);
  // Filed before the procedure runs, so the procedure can already use its own id, for example to
  // store user data during wm::nc_create.
  add_window(record);

  const auto param = reinterpret_cast<intptr_t>(o.create_param);
  if (procedure(id, wm::nc_create, 0, param) == 0) {
    abandon_creation(record);
    return 0;
  }
  // The procedure has accepted wm::nc_create by now, so a refusal takes the full path and
  // wm::destroy lets it release what it set up.
  if (procedure(id, wm::create, 0, param) == -1) {
    destroy_window(id);
    return 0;
  }
  if (o.visible && !show_window(id, true)) {
    destroy_window(id);
    return 0;
  }
  return id;
}

bool destroy_window(window_id window) {
  auto record = find_window(window);
  if (!record || record->owner != std::this_thread::get_id()) return false;
  // The exchange lets one caller through. A procedure that calls destroy_window again while it
  // handles wm::destroy gets false instead of a recursion.
  if (record->destroying.exchange(true)) return false;
  current_queue()->kill_timers_of(window);
  // The window is still in the table here, so the procedure can read its user data one last time.
  // The local record keeps the procedure alive even after the removal below.
  record->procedure(window, wm::destroy, 0, 0);
  record->gone = true;
  remove_window(window);
  destroy_x_window(window);  // fails harmlessly when X already destroyed it with its parent
  return true;
}

// The answers fit the tests in create_window: 1 passes wm::nc_create, and 0 passes wm::create,
// where -1 refuses.
intptr_t default_window_proc(window_id window, uint32_t id, uintptr_t, intptr_t) {
  switch (id) {
    case wm::close:
      destroy_window(window);
      return 0;
    case wm::nc_create:
      return 1;
    default:
      return 0;
  }
}

bool post_message(window_id window, uint32_t id, uintptr_t wparam, intptr_t lparam) {
  if (window == 0) return false;
  // A window of ours whose queue has ended fails here and does not fall through to the sinks.
  if (auto record = find_window(window)) {
    auto q = record->queue.lock();
    return q && q->post(message{window, id, wparam, lparam});
  }
  return deliver_to_sink(message{window, id, wparam, lparam});
}

bool send_message_timeout(window_id window, uint32_t id, uintptr_t wparam, intptr_t lparam,
                          unsigned timeout_ms, intptr_t* result) {
  // Cleared first, so a caller that ignores a false return still reads 0.
  if (result) *result = 0;
  auto record = find_window(window);
  if (!record) return false;
  // On the owner thread the procedure runs directly, and the time-out plays no part.
  if (record->owner == std::this_thread::get_id()) {
    intptr_t r = record->procedure(window, id, wparam, lparam);
    if (result) *result = r;
    return true;
  }
  auto target = record->queue.lock();
  if (!target) return false;
  // Shared with the queued call, because a sender that times out leaves while the target may still
  // write its answer.
  auto slot = std::make_shared<send_slot>();
  slot->sender = current_queue();
  if (!target->call(sent_call{message{window, id, wparam, lparam}, slot})) return false;
  // The value 0xFFFFFFFF means no deadline, so it is not added to the clock; 500 gives a deadline
  // half a second from now.
  auto deadline = std::chrono::steady_clock::time_point::max();
  if (timeout_ms != 0xFFFFFFFFu)
    deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // Fails when the wait ends without an answer, and also when the call came back without having
  // been handled.
  if (!slot->sender->wait_answer(*slot, deadline) || !slot->handled) return false;
  if (result) *result = slot->result;
  return true;
}

// A failed send and a procedure that answers 0 look the same here; send_message_timeout tells them
// apart.
intptr_t send_message(window_id window, uint32_t id, uintptr_t wparam, intptr_t lparam) {
  intptr_t result = 0;
  send_message_timeout(window, id, wparam, lparam, 0xFFFFFFFFu, &result);
  return result;
}

bool is_window(window_id window) {
  // The local lookups come first because the geometry query below costs a round trip to the
  // server.
  if (find_window(window) || has_sink(window)) return true;
  window_rect unused;
  return get_client_rect(window, unused);
}

bool get_client_rect(window_id window, window_rect& out) {
  if (!is_x_id(window)) return false;
  auto x = x_connection::get();
  if (!x) return false;
  xcb_generic_error_t* error = nullptr;
  xcb_get_geometry_reply_t* reply =
      xcb_get_geometry_reply(x->raw(), xcb_get_geometry(x->raw(), x_id(window)), &error);
  std::free(error);
  // On failure the caller's rectangle stays untouched.
  if (!reply) return false;
  out = window_rect{0, 0, reply->width, reply->height};
  std::free(reply);
  return true;
}

bool move_window(window_id window, int x, int y, int width, int height) {
  return x_request(window, [&](x_connection& c, xcb_window_t w) {
    // Values follow the order of the mask bits. A negative position travels as its two's
    // complement, -5 as 0xFFFFFFFB. The record keeps its old size until the configure event
    // arrives, which then leads to wm::size.
    const uint32_t values[] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                               x_extent(width), x_extent(height)};
    return xcb_configure_window_checked(c.raw(), w,
                                        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y |
                                            XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                        values);
  });
}

bool show_window(window_id window, bool show) {
  return x_request(window, [&](x_connection& c, xcb_window_t w) {
    return show ? xcb_map_window_checked(c.raw(), w) : xcb_unmap_window_checked(c.raw(), w);
  });
}

bool bring_window_to_top(window_id window) {
  return x_request(window, [](x_connection& c, xcb_window_t w) {
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    return xcb_configure_window_checked(c.raw(), w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  });
}

bool set_focus(window_id window) {
  return x_request(window, [](x_connection& c, xcb_window_t w) {
    // X refuses the focus to a window that is not viewable, so show it first. If the window is
    // hidden later, the focus reverts to its parent.
    return xcb_set_input_focus_checked(c.raw(), XCB_INPUT_FOCUS_PARENT, w, XCB_CURRENT_TIME);
  });
}

bool enable_window(window_id window, bool enable) {
  auto record = find_window(window);
  if (!record) return false;
  bool ok = x_request(window, [&](x_connection& c, xcb_window_t w) {
    // The new mask replaces the old one entirely, so it must name the exposure and structure
    // events again.
    const uint32_t mask = event_mask(enable);
    return xcb_change_window_attributes_checked(c.raw(), w, XCB_CW_EVENT_MASK, &mask);
  });
  // Follows the server's consent. on_x_key tests the flag as well, which drops key presses that
  // were already on their way when the window was disabled.
  if (ok) record->accepts_input = enable;
  return ok;
}

bool set_window_user_data(window_id window, intptr_t value) {
  auto record = find_window(window);
  if (!record) return false;
  record->user_data = value;
  return true;
}

// A result of 0 may also be the stored value; the atomic field allows calls from any thread.
intptr_t get_window_user_data(window_id window) {
  auto record = find_window(window);
  return record ? record->user_data.load() : 0;
}

}  // namespace platform
