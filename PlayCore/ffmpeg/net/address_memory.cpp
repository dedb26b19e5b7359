/*
 * Keeps, per host and port, the address index and endpoint given by the last
 * remember_connect_start, and connect_start looks them up in a freshly resolved list. Both
 * functions hold one lock while they use the shared map.
 */
#include "PlayCore/ffmpeg/net/address_memory.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace zorvi {

namespace {

struct remembered {
  size_t index;
  boost::asio::ip::tcp::endpoint endpoint;
};

// Names a process connects to are few; past this many the memory starts afresh.
constexpr size_t names_kept = 256;

std::mutex memory_lock;
std::map<std::pair<std::string, uint16_t>, remembered>& memory() {
  // Left allocated so that threads still connecting during process exit find a live map.
  static auto* names = new std::map<std::pair<std::string, uint16_t>, remembered>();  // never destroyed
  return *names;
}

}  // namespace

void remember_connect_start(const std::string& host, uint16_t port, size_t index,
                            const boost::asio::ip::tcp::endpoint& endpoint) {
  std::lock_guard<std::mutex> guard(memory_lock);
  auto& names = memory();
  // A name already in the map is only updated, so it does not trigger the clearing.
  if (names.size() >= names_kept && !names.count({host, port})) names.clear();
  names[{host, port}] = remembered{index, endpoint};
}

size_t connect_start(const std::string& host, uint16_t port,
                     const std::deque<boost::asio::ip::tcp::endpoint>& endpoints) {
  std::lock_guard<std::mutex> guard(memory_lock);
  auto& names = memory();
  const auto found = names.find({host, port});
  if (found == names.end()) return 0;
  const remembered& r = found->second;
  if (r.index < endpoints.size() && endpoints[r.index] == r.endpoint) return r.index;
  // The list may come back in another order: C remembered at 2 is found at 1 in {A, C}.
  const auto at = std::find(endpoints.begin(), endpoints.end(), r.endpoint);
  return at == endpoints.end() ? 0 : static_cast<size_t>(at - endpoints.begin());
}

}  // namespace zorvi
