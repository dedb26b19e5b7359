#pragma once
// The status block shared with the download accelerator: 4096 bytes,
// byte-packed, little-endian, written by other processes at any time without
// a lock. Every field is read and written through memcpy at its offset, so a
// torn value is the worst a concurrent writer can cause.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace zorvi {
namespace accelerator_block {

constexpr size_t size = 4096;

// Field offsets (bytes from the start of the block).
constexpr size_t heartbeat = 0;            // int64, seconds since 1970
constexpr size_t acc_method = 8;           // u32; low 4 bits set while the proxy serves
constexpr size_t acc_port_second = 14;     // u16
constexpr size_t acc_port = 16;            // u16, the local proxy port on 127.0.0.1
constexpr size_t acc_version = 18;         // 4 x u16
constexpr size_t cpid = 26;                // u32, the process that claimed the block
constexpr size_t length = 30;              // u32
constexpr size_t pid = 34;                 // int64
constexpr size_t download_total = 42;      // u32
constexpr size_t download_active = 46;     // u32
constexpr size_t byte_total = 50;          // int64
constexpr size_t byte_download = 58;       // int64
constexpr size_t download_bitrate = 66;    // u32
constexpr size_t upload_bitrate = 70;      // u32
constexpr size_t net = 74;                 // u32
constexpr size_t region_low = 78;          // u16
constexpr size_t region_high = 80;         // 2 x u32, shown as one int64
constexpr size_t peer_id = 88;             // 20 bytes
constexpr size_t local_ip = 108;           // 4 x u16
constexpr size_t explicit_proxy_ip = 116;  // 4 x u16; all zero = none
constexpr size_t explicit_proxy_port = 124;  // u16; 0 = none
constexpr size_t cmc_iden = 172;           // list, 128 bytes
constexpr size_t cmc_path = 300;           // UTF-16, 520 bytes
constexpr size_t cmc_timestamp = 820;      // int64
constexpr size_t cmc_port = 828;           // u16
constexpr size_t cmc_pid = 830;            // u32
constexpr size_t cmc_udp_port = 834;       // u16
constexpr size_t cmc_version = 836;        // 4 x u16
constexpr size_t proxy_traffic_hint = 962;
constexpr size_t notify_wnd = 966;
constexpr size_t notify_message = 970;
constexpr size_t proxy_pac_hint = 974;
constexpr size_t pac_format = 978;         // list, 32 bytes
constexpr size_t pac_domain = 1010;        // list, 256 bytes
constexpr size_t pac_domain_refuse = 1266;  // list, 256 bytes
constexpr size_t proxy_start_stub_hint = 1522;
constexpr size_t proxy_next_time_try_start_stub = 1526;
constexpr size_t proxy_try_start_stub_timeval = 1530;
constexpr size_t proxy_bypass_select = 1534;
constexpr size_t tm_path = 1538;           // UTF-16, up to the next field
constexpr size_t mc_start_reason = 2186;   // 32 bytes, NUL-terminated
constexpr size_t desktop_start_reason = 2218;  // 32 bytes
constexpr size_t sdl_tm_state = 2250;
constexpr size_t url_dispatch_type = 2254;
constexpr size_t tavrin_path = 2258;       // UTF-16, 520 bytes
constexpr size_t tavrin_port = 2778;       // u16
constexpr size_t tavrin_pid = 2780;        // u32

// Widths of the text fields in bytes.
constexpr size_t cmc_iden_bytes = 128;
constexpr size_t pac_format_bytes = 32;
constexpr size_t pac_domain_bytes = 256;
constexpr size_t path_bytes = 520;
constexpr size_t tm_path_bytes = mc_start_reason - tm_path;
constexpr size_t start_reason_bytes = 32;

// The acc_method value an engine writes when it claims the block.
constexpr uint32_t claimed_method = 19;

template <class T>
T get(const uint8_t* block, size_t offset) {
  T v;
  std::memcpy(&v, block + offset, sizeof v);
  return v;
}

template <class T>
void put(uint8_t* block, size_t offset, T v) {
  std::memcpy(block + offset, &v, sizeof v);
}

// Four u16 at offset (versions and IPv4 addresses).
void get_quad(const uint8_t* block, size_t offset, uint16_t out[4]);
void put_quad(uint8_t* block, size_t offset, const uint16_t in[4]);

// A NUL-separated list ended by two NULs, as "a|b|c".
std::string get_list(const uint8_t* block, size_t offset, size_t bytes);
// Writes text cut to bytes - 2 characters, two NULs after it, every '|' a NUL.
void put_list(uint8_t* block, size_t offset, size_t bytes, const std::string& text);

// A UTF-16 text up to its terminator or the field's end, as UTF-8.
std::string get_utf16(const uint8_t* block, size_t offset, size_t bytes);
// Writes UTF-16 units cut to the field with their terminator.
void put_utf16(uint8_t* block, size_t offset, size_t bytes, const std::u16string& text);

// A byte text up to its NUL or the field's end.
std::string get_text(const uint8_t* block, size_t offset, size_t bytes);

// The block as text, one "label value" line per field in a fixed order, each
// ended by "\r\n". Any bytes give a text: the block comes from another process.
std::string status_text(const uint8_t* block);

// Fills the fields that come from the accelerator's registry values (its key
// under the current user, the sister program's path under the local
// machine). Missing values and values of another type leave their fields.
void fill_from_registry(uint8_t* block);

}  // namespace accelerator_block
}  // namespace zorvi
