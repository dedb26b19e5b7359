#include "platform/window/message_sink.h"

#include "platform/window/sink_table.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace platform {

namespace {

// One sink; its mutex serialises deliveries and lets unregister wait for one
// in progress. Recursive: a sink may post to its own window.
struct sink_entry {
  std::recursive_mutex calling;
  message_sink sink;
  bool removed = false;
};

struct sink_map {
  std::mutex mutex;
  std::unordered_map<window_id, std::shared_ptr<sink_entry>> sinks;
};

sink_map& sinks() {
  static auto* map = new sink_map;  // never destroyed: posts may come late in exit
  return *map;
}

std::shared_ptr<sink_entry> find_sink(window_id window) {
  auto& map = sinks();
  std::lock_guard<std::mutex> lock(map.mutex);
  auto it = map.sinks.find(window);
  return it == map.sinks.end() ? nullptr : it->second;
}

}  // namespace

bool register_message_sink(window_id window, message_sink sink) {
  if (window == 0 || !sink) return false;
  auto entry = std::make_shared<sink_entry>();
  entry->sink = std::move(sink);
  auto& map = sinks();
  std::lock_guard<std::mutex> lock(map.mutex);
  return map.sinks.emplace(window, entry).second;
}

bool unregister_message_sink(window_id window) {
  std::shared_ptr<sink_entry> entry;
  {
    auto& map = sinks();
    std::lock_guard<std::mutex> lock(map.mutex);
    auto it = map.sinks.find(window);
    if (it == map.sinks.end()) return false;
    entry = it->second;
    map.sinks.erase(it);
  }
  std::lock_guard<std::recursive_mutex> wait_for_delivery(entry->calling);
  entry->removed = true;
  return true;
}

namespace window_detail {

bool deliver_to_sink(const message& m) {
  auto entry = find_sink(m.window);
  if (!entry) return false;
  std::lock_guard<std::recursive_mutex> lock(entry->calling);
  if (entry->removed) return false;
  entry->sink(m);
  return true;
}

bool has_sink(window_id window) { return find_sink(window) != nullptr; }

}  // namespace window_detail

}  // namespace platform
