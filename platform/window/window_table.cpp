/*
 * Holds the records of live windows and the registered classes, and carries X events from the
 * event thread to the threads that own the windows. Lookups return shared records, so a caller can
 * go on using one after it has left the table. Size, paint, key and close events become posts to
 * the owner's queue, whereas an outside destruction is handed to the queue and finished on the
 * owner thread. Procedures and X requests run after the table's lock is released.
 */
#include "platform/window/window_table.h"

#include "platform/window/thread_queue.h"
#include "platform/window/x_connection.h"

#include <map>
#include <mutex>
#include <unordered_map>

namespace platform::window_detail {

namespace {

// One mutex guards both maps. It is not recursive, so nothing that looks up a window may be called
// while it is held.
struct table {
  std::mutex mutex;
  std::unordered_map<window_id, std::shared_ptr<window_record>> windows;
  std::map<std::string, window_procedure> classes;
};

table& the_table() {
  static auto* t = new table;  // never destroyed: thread exits may come after static destruction
  return *t;
}

// A message for a window that is gone, or whose queue has ended, is dropped silently.
void post_to_owner(window_id id, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  auto record = find_window(id);
  if (!record) return;
  if (auto q = record->queue.lock()) q->post(message{id, msg, wparam, lparam});
}

}  // namespace

// Uses an existing connection, since opening a new one would be pointless: the window died with
// the old one.
void destroy_x_window(window_id id) {
  if (auto x = x_connection::existing())
    x->check(xcb_destroy_window_checked(x->raw(), static_cast<xcb_window_t>(id)));
}

std::shared_ptr<window_record> find_window(window_id id) {
  auto& t = the_table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.windows.find(id);
  // The gone test covers the moment between marking a record and erasing it.
  if (it == t.windows.end() || it->second->gone) return nullptr;
  return it->second;
}

void add_window(const std::shared_ptr<window_record>& record) {
  auto& t = the_table();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.windows[record->id] = record;
}

void remove_window(window_id id) {
  auto& t = the_table();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.windows.erase(id);
}

std::vector<std::shared_ptr<window_record>> take_windows(std::thread::id owner) {
  auto& t = the_table();
  std::vector<std::shared_ptr<window_record>> taken;
  std::lock_guard<std::mutex> lock(t.mutex);
  for (auto it = t.windows.begin(); it != t.windows.end();) {
    // A default thread id belongs to no running thread, so it can stand for all owners.
    if (owner == std::thread::id() || it->second->owner == owner) {
      // Marked under the lock, so threads that still hold the record learn that the window has
      // ended.
      it->second->gone = true;
      taken.push_back(it->second);
      it = t.windows.erase(it);
    } else {
      ++it;
    }
  }
  return taken;
}

std::vector<std::shared_ptr<window_record>> take_all_windows() {
  return take_windows(std::thread::id());
}

bool add_class(const std::string& name, window_procedure procedure) {
  if (name.empty() || !procedure) return false;
  auto& t = the_table();
  std::lock_guard<std::mutex> lock(t.mutex);
  // emplace leaves an existing entry alone and reports false, so the first registration of a name
  // wins.
  return t.classes.emplace(name, std::move(procedure)).second;
}

bool remove_class(const std::string& name) {
  auto& t = the_table();
  std::lock_guard<std::mutex> lock(t.mutex);
  // The lock spans both the search and the erase, so no window can be added to the table between
  // them.
  for (const auto& w : t.windows)
    if (w.second->class_name == name && !w.second->gone) return false;
  return t.classes.erase(name) == 1;
}

bool find_class(const std::string& name, window_procedure& out) {
  auto& t = the_table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.classes.find(name);
  if (it == t.classes.end()) return false;
  out = it->second;
  return true;
}

bool run_procedure(const message& m, intptr_t& result) {
  auto record = find_window(m.window);
  if (!record || record->owner != std::this_thread::get_id()) return false;
  // find_window has released the lock by now, so the procedure may itself create, find or destroy
  // windows.
  result = record->procedure(m.window, m.id, m.wparam, m.lparam);
  return true;
}

void finish_destroyed_outside(window_id id) {
  auto record = find_window(id);
  if (!record || record->owner != std::this_thread::get_id()) return;
  // The same flag as in destroy_window: whichever path sets it first runs wm::destroy, and the
  // other backs out. No X request follows, as the server has already dropped the window.
  if (record->destroying.exchange(true)) return;
  if (auto q = record->queue.lock()) q->kill_timers_of(id);
  record->procedure(id, wm::destroy, 0, 0);
  record->gone = true;
  remove_window(id);
}

void end_windows_of_thread(std::thread::id owner) {
  for (const auto& record : take_windows(owner)) destroy_x_window(record->id);
}

void on_x_resized(window_id id, int width, int height) {
  auto record = find_window(id);
  if (!record) return;
  // X also reports plain moves as configure events. A 640 x 480 window that is moved posts
  // nothing; resized to 800 x 480 it posts one wm::size.
  int old_width = record->width.exchange(width);
  int old_height = record->height.exchange(height);
  if (old_width != width || old_height != height)
    post_to_owner(id, wm::size, 0, size_lparam(width, height));
}

void on_x_exposed(window_id id) { post_to_owner(id, wm::paint, 0, 0); }

// X key codes start at 8, which is taken off for the scan code: key code 38 gives 30, and lparam
// becomes 30 * 65536 + 1 = 1966081.
void on_x_key(window_id id, uint32_t virtual_key, uint8_t keycode) {
  auto record = find_window(id);
  if (!record || !record->accepts_input) return;
  // lparam as Windows builds it: repeat count 1, scan code in bits 16-23.
  post_to_owner(id, wm::key_down, virtual_key, 1 | (static_cast<intptr_t>(keycode - 8) & 0xFF) << 16);
}

void on_x_close_request(window_id id) { post_to_owner(id, wm::close, 0, 0); }

void on_x_destroyed(window_id id) {
  auto record = find_window(id);
  if (!record) return;  // destroyed by destroy_window, or not ours
  // This is the event thread, where the procedure must not run, so the owner's queue is told
  // instead.
  if (auto q = record->queue.lock()) q->window_destroyed_outside(id);
}

void on_x_connection_lost() {
  std::vector<std::shared_ptr<thread_queue>> owners;
  // Emptying the table first makes lookups fail before any owner is woken. A queue is listed once
  // per window, so a thread with three windows gets three connection_lost calls.
  for (const auto& record : take_all_windows()) {
    if (auto q = record->queue.lock()) owners.push_back(q);
  }
  for (const auto& q : owners) q->connection_lost();
}

}  // namespace platform::window_detail
