// The text form of the accelerator's status block, printed by "dump shm".
#include "PlayCore/ffmpeg/net/accelerator_block.h"

#include "common/accelerator_version.h"
#include "common/time_text.h"
#include "commons/hex_coding.h"

#include <cstdarg>
#include <cstdio>

namespace zorvi {
namespace accelerator_block {

namespace {

// Appends one printf-formatted line ended by "\r\n".
void line(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats twice: the first pass only measures, the second writes into a string of that size. Empty
// or failed formatting still adds the "\r\n", so each call yields a line end.
void line(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The measuring pass uses up args, so the second pass needs its own copy, taken before args is
  // read.
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n > 0) {
    // vsnprintf also writes a terminator, hence the extra byte, which the resize below cuts off
    // again. "acc_port: 80,81" measures 15, is written into 16 bytes and is appended as 15.
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), format, again);
    text.resize(static_cast<size_t>(n));
    out += text;
  }
  va_end(again);
  out += "\r\n";
}

// Read as unsigned and shown as signed, so a field holding 0xffffffff prints as -1.
int i32(const uint8_t* block, size_t offset) { return static_cast<int>(get<uint32_t>(block, offset)); }
// Widening to int keeps the upper half of the range positive: port 50000 prints as 50000.
int u16(const uint8_t* block, size_t offset) { return get<uint16_t>(block, offset); }
// Returned as text so that the format strings need no 64-bit specifier, whose spelling differs
// between platforms. The temporary lives until the line() call that uses its c_str() has ended.
std::string i64(const uint8_t* block, size_t offset) { return std::to_string(get<int64_t>(block, offset)); }
// Serves addresses and versions alike, since both are stored as four 16-bit parts.
std::string quad(const uint8_t* block, size_t offset) {
  uint16_t parts[4];
  get_quad(block, offset, parts);
  return varnel::ipv4_to_string(parts);
}
std::string local_time(const uint8_t* block, size_t offset) {
  return p2p::time_to_string(get<int64_t>(block, offset));
}
// An empty reason prints as "-", so the line never ends in a bare label.
std::string reason(const uint8_t* block, size_t offset) {
  const std::string text = get_text(block, offset, start_reason_bytes);
  return text.empty() ? "-" : text;
}

}  // namespace

// Builds the dump top to bottom in a fixed order, reading the block field by field without
// changing it. The labels are literal text and their separators differ (":", ": " and "="), so a
// reader of the dump cannot split every line on the same one.
std::string status_text(const uint8_t* b) {
  std::string out;
  line(out, "timestaps: %s,%s", i64(b, heartbeat).c_str(), local_time(b, heartbeat).c_str());
  line(out, "acc_method: %d", i32(b, acc_method));
  line(out, "local-ip:%s", quad(b, local_ip).c_str());
  line(out, "acc_port: %d,%d", u16(b, acc_port), u16(b, acc_port_second));
  line(out, "acc_version:%s", quad(b, acc_version).c_str());
  line(out, "cpid:%d", i32(b, cpid));
  line(out, "length=%d", i32(b, length));
  line(out, "pid=%s", i64(b, pid).c_str());
  line(out, "download_total:%d", i32(b, download_total));
  line(out, "download_active:%d", i32(b, download_active));
  line(out, "byte_total:%s", i64(b, byte_total).c_str());
  line(out, "byte_download:%s", i64(b, byte_download).c_str());
  line(out, "download_bitrate:%d", i32(b, download_bitrate));
  line(out, "upload_bitrate:%d", i32(b, upload_bitrate));
  line(out, "net=%d", i32(b, net));
  line(out, "region: %s-%d", i64(b, region_high).c_str(), u16(b, region_low));
  // The id is 20 raw bytes with no terminator, so it is hex-encoded by length and not read as
  // text.
  line(out, "peer_id:%s", qel::utils::hex_encode(b + peer_id, 20).c_str());
  line(out, "cmc-iden:%s", get_list(b, cmc_iden, cmc_iden_bytes).c_str());
  line(out, "cmc-path:%s", get_utf16(b, cmc_path, path_bytes).c_str());
  line(out, "cmc-timestamp:%s,%s", i64(b, cmc_timestamp).c_str(), local_time(b, cmc_timestamp).c_str());
  line(out, "cmc-port:%d", u16(b, cmc_port));
  line(out, "cmc-udp-port=%d", u16(b, cmc_udp_port));
  line(out, "cmc-version=%s", quad(b, cmc_version).c_str());
  line(out, "cmc-pid=%d", i32(b, cmc_pid));
  line(out, "proxy-traffic-hint:%d", i32(b, proxy_traffic_hint));
  line(out, "notify-wnd=%d", i32(b, notify_wnd));
  line(out, "notify-message:%d", i32(b, notify_message));
  line(out, "proxy-pac-hint:%d", i32(b, proxy_pac_hint));
  line(out, "pac-format:%s", get_list(b, pac_format, pac_format_bytes).c_str());
  line(out, "pac-domain:%s", get_list(b, pac_domain, pac_domain_bytes).c_str());
  // Both domain lists have the same size in the block, so they share pac_domain_bytes.
  line(out, "pac-domain-refuse:%s", get_list(b, pac_domain_refuse, pac_domain_bytes).c_str());
  line(out, "proxy_start_stub_hint:%d", i32(b, proxy_start_stub_hint));
  line(out, "proxy_next_time_try_start_stub:%d", i32(b, proxy_next_time_try_start_stub));
  line(out, "proxy_try_start_stub_timeval:%d", i32(b, proxy_try_start_stub_timeval));
  line(out, "proxy_bypass_select:%d", i32(b, proxy_bypass_select));
  line(out, "mc-start-reasion: %s", reason(b, mc_start_reason).c_str());
  line(out, "desktop-start-reasion: %s", reason(b, desktop_start_reason).c_str());
  line(out, "sdl-tm-state: %d", i32(b, sdl_tm_state));
  line(out, "url-dispatch-type: %d", i32(b, url_dispatch_type));
  // The two paths in the dump are UTF-16 in the block and are read with get_utf16, unlike the
  // lists and reasons.
  line(out, "tavrin-path: %s", get_utf16(b, tavrin_path, path_bytes).c_str());
  line(out, "tavrin-port: %d", u16(b, tavrin_port));
  line(out, "tavrin-pid: %d", i32(b, tavrin_pid));
  return out;
}

}  // namespace accelerator_block
}  // namespace zorvi
