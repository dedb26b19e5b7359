#pragma once
// Thread, clock and network-adapter helpers.
#include "platform/system/adapters.h"

#include <cstdint>
#include <string>

namespace qel {
namespace utils {

// Threads have no names to set here; returns 0.
int set_thread_name(unsigned long thread_id, const char* name);
// Creation, exit, kernel and user time of a thread of this process (kernel
// thread id) in microseconds: 1, or -1 when they cannot be read.
int get_thread_times(long thread_id, uint64_t out[4]);

void sleep_ms(unsigned ms);
// The kernel thread id of the caller.
long current_thread_id();
// Milliseconds of the monotonic clock, wrapping at 2^32.
int64_t tick_count();
// Seconds since 1970.
int64_t now();
// The eight bytes in most-significant-first order.
uint64_t to_big_endian64(uint64_t value);

// Filter bits of get_mac_address.
constexpr int skip_loopback_and_serial_types = 1;
constexpr int skip_virtual_descriptions = 2;
constexpr int skip_without_address = 4;

// Whether an adapter passes the filter bits above.
bool adapter_passes_filter(const platform::adapter_info& adapter, int filter);

// Copies the hardware address of the first adapter that passes the filter
// into out (at most length bytes). An all-zero address and 80-00-60-0F-E8-00
// are always skipped. Non-zero when one was found.
int get_mac_address(unsigned char* out, int length, int filter);

// Dotted IPv4 texts.
bool is_valid_unicast(const std::string& ip);  // not 127.x, not 224-239.x
bool is_loopback(const std::string& ip);
bool is_private(const std::string& ip);        // 10/8, 172.16/12, 192.168/16, 169.254/16
bool is_public(const std::string& ip);

}  // namespace utils
}  // namespace qel
