/*
 * Passes thread and clock requests on to the platform layer or the standard library, and adds its
 * own rules for choosing a network adapter and classifying IPv4 texts. get_mac_address walks the
 * adapter list in order and takes the first one that the policy in skipped lets through. The
 * address tests all parse with octets, so text that is not four dotted numbers makes each of them
 * false.
 */
#include "commons/system_helpers.h"

#include "platform/system/adapters.h"
#include "platform/system/thread_times.h"
#include "platform/time/clock.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace qel {
namespace utils {

int set_thread_name(unsigned long, const char*) { return 0; }

int get_thread_times(long thread_id, uint64_t out[4]) {
  platform::thread_times times;
  // On failure out keeps its old contents.
  if (!out || !platform::get_thread_times(static_cast<pid_t>(thread_id), times)) return -1;
  out[0] = times.creation_us;
  out[1] = times.exit_us;
  out[2] = times.kernel_us;
  out[3] = times.user_us;
  return 1;
}

void sleep_ms(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

long current_thread_id() { return platform::current_thread_id(); }

int64_t tick_count() { return platform::tick_count(); }

int64_t now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

uint64_t to_big_endian64(uint64_t value) {
  uint64_t result = 0;
  unsigned char* bytes = reinterpret_cast<unsigned char*>(&result);
  // Byte 0 takes the top eight bits (shift 56) and byte 7 the lowest (shift 0), so value 1 sets
  // only the last byte. Writing through bytes gives this layout on a host of either byte order.
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(value >> (56 - 8 * i));
  return result;
}

namespace {

// Matched as case-sensitive substrings anywhere in the adapter's description.
const char* const virtual_markers[] = {
    "Loopback", "Bluetooth", "Virtual", "Pseudo", "VCD VNC Adapter",
    "P.P.P.o.E", "PPPoE", "WAN (PPP/SLIP) Interface",
};

bool skipped(const platform::adapter_info& adapter, int filter) {  // the policy
  const std::vector<uint8_t>& mac = adapter.address;
  if (mac.empty()) return true;
  bool all_zero = true;
  for (uint8_t byte : mac) all_zero = all_zero && byte == 0;
  static const uint8_t reserved[6] = {0x80, 0x00, 0x60, 0x0F, 0xE8, 0x00};
  // The size test comes first so that memcmp never reads past the end of a shorter address.
  if (all_zero || (mac.size() == 6 && std::memcmp(mac.data(), reserved, 6) == 0)) return true;
  // Each filter bit only adds a reason to skip: 0 leaves just the address checks above, and 5 (1 +
  // 4) adds the type and missing-IP checks.
  if (filter & skip_loopback_and_serial_types) {
    const unsigned type = adapter.type;
    if (type == platform::adapter_type_loopback || type == platform::adapter_type_fddi ||
        type == platform::adapter_type_ppp || type == platform::adapter_type_slip)
      return true;
  }
  if (filter & skip_virtual_descriptions) {
    for (const char* marker : virtual_markers)
      if (adapter.description.find(marker) != std::string::npos) return true;
  }
  if ((filter & skip_without_address) && adapter.ip == "0.0.0.0") return true;
  return false;
}

// The four numbers of a dotted text; false when it is not one.
bool octets(const std::string& ip, int out[4]) {
  char tail = 0;
  return std::sscanf(ip.c_str(), "%d.%d.%d.%d%c", &out[0], &out[1], &out[2], &out[3], &tail) == 4;
}

}  // namespace

bool adapter_passes_filter(const platform::adapter_info& adapter, int filter) {
  return !skipped(adapter, filter);
}

int get_mac_address(unsigned char* out, int length, int filter) {
  if (!out || length <= 0) return 0;
  for (const platform::adapter_info& adapter : platform::adapter_list()) {
    if (!adapter_passes_filter(adapter, filter)) continue;
    // The smaller size wins: a 6-byte address fills only 4 bytes of a 4-byte buffer, and a longer
    // buffer keeps its remaining bytes. The return value does not tell how many were copied.
    const size_t n = adapter.address.size() < static_cast<size_t>(length)
                         ? adapter.address.size()
                         : static_cast<size_t>(length);
    std::memcpy(out, adapter.address.data(), n);
    return 1;
  }
  return 0;
}

bool is_valid_unicast(const std::string& ip) {
  int o[4];
  return octets(ip, o) && o[0] != 127 && !(o[0] >= 224 && o[0] <= 239);
}

bool is_loopback(const std::string& ip) {
  int o[4];
  return octets(ip, o) && o[0] == 127;
}

bool is_private(const std::string& ip) {
  int o[4];
  if (ip.empty() || ip == "127.0.0.1" || !octets(ip, o)) return false;
  return o[0] == 10 || (o[0] == 192 && o[1] == 168) || (o[0] == 169 && o[1] == 254) ||
         (o[0] == 172 && o[1] >= 16 && o[1] <= 31);
}

// Both tests are needed, because is_private is also false for loopback and for text that does not
// parse.
bool is_public(const std::string& ip) { return is_valid_unicast(ip) && !is_private(ip); }

}  // namespace utils
}  // namespace qel
