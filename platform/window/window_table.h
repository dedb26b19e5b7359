#pragma once
// Internal: the process-wide table of our windows and window classes.
#include "platform/window/message.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace platform::window_detail {

class thread_queue;

struct window_record {
  window_id id = 0;
  std::thread::id owner;
  std::weak_ptr<thread_queue> queue;
  std::string class_name;
  window_procedure procedure;
  bool top_level = false;
  std::atomic<bool> destroying{false};  // wm::destroy is running or done
  std::atomic<bool> gone{false};        // no longer a window
  std::atomic<bool> accepts_input{true};
  std::atomic<intptr_t> user_data{0};
  std::atomic<int> width{0};
  std::atomic<int> height{0};
};

// Live windows only; null for anything else.
std::shared_ptr<window_record> find_window(window_id id);
void add_window(const std::shared_ptr<window_record>& record);
void remove_window(window_id id);
// Removes and returns the windows a thread owns (all windows with a default id).
std::vector<std::shared_ptr<window_record>> take_windows(std::thread::id owner);
std::vector<std::shared_ptr<window_record>> take_all_windows();

bool add_class(const std::string& name, window_procedure procedure);
bool remove_class(const std::string& name);
bool find_class(const std::string& name, window_procedure& out);

// Owner thread: runs the procedure of a live window; false when it is gone or
// owned by another thread.
bool run_procedure(const message& m, intptr_t& result);
// Owner thread: a window X destroyed under us (its parent died).
void finish_destroyed_outside(window_id id);
// Destroys the X window when the layer's connection is up; errors ignored.
void destroy_x_window(window_id id);
// Thread exit: the thread's windows go without their procedures.
void end_windows_of_thread(std::thread::id owner);

// X events, from the event thread: each becomes a message for the owner.
void on_x_resized(window_id id, int width, int height);
void on_x_exposed(window_id id);
void on_x_key(window_id id, uint32_t virtual_key, uint8_t keycode);
void on_x_close_request(window_id id);
void on_x_destroyed(window_id id);
void on_x_connection_lost();

}  // namespace platform::window_detail
