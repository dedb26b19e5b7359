// The text form of the accelerator's status block, printed by "dump shm".
#include "PlayCore/ffmpeg/net/accelerator_block.h"
#include "PlayCore/ffmpeg/net/accelerator_link.h"

#include "common/accelerator_version.h"
#include "common/time_text.h"
#include "commons/hex_coding.h"

#include <cstdarg>
#include <cstdio>

namespace zorvi {

namespace ab = accelerator_block;

namespace {

// Appends one printf-formatted line ended by "\r\n".
void line(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void line(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n > 0) {
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), format, again);
    text.resize(static_cast<size_t>(n));
    out += text;
  }
  va_end(again);
  out += "\r\n";
}

int i32(const uint8_t* block, size_t offset) { return static_cast<int>(ab::get<uint32_t>(block, offset)); }
int u16(const uint8_t* block, size_t offset) { return ab::get<uint16_t>(block, offset); }
std::string i64(const uint8_t* block, size_t offset) { return std::to_string(ab::get<int64_t>(block, offset)); }
std::string quad(const uint8_t* block, size_t offset) {
  uint16_t parts[4];
  ab::get_quad(block, offset, parts);
  return varnel::ipv4_to_string(parts);
}
std::string local_time(const uint8_t* block, size_t offset) {
  return p2p::time_to_string(ab::get<int64_t>(block, offset));
}
std::string reason(const uint8_t* block, size_t offset) {
  const std::string text = ab::get_text(block, offset, ab::start_reason_bytes);
  return text.empty() ? "-" : text;
}

}  // namespace

std::string dump_accelerator_status() {
  accelerator_link& link = get_accelerator_link();
  std::lock_guard<std::mutex> guard(link.lock);
  if (!link.memory.is_open()) return std::string();
  const uint8_t* b = link.memory.data();
  std::string out;
  line(out, "timestaps: %s,%s", i64(b, ab::heartbeat).c_str(), local_time(b, ab::heartbeat).c_str());
  line(out, "acc_method: %d", i32(b, ab::acc_method));
  line(out, "local-ip:%s", quad(b, ab::local_ip).c_str());
  line(out, "acc_port: %d,%d", u16(b, ab::acc_port), u16(b, ab::acc_port_second));
  line(out, "acc_version:%s", quad(b, ab::acc_version).c_str());
  line(out, "cpid:%d", i32(b, ab::cpid));
  line(out, "length=%d", i32(b, ab::length));
  line(out, "pid=%s", i64(b, ab::pid).c_str());
  line(out, "download_total:%d", i32(b, ab::download_total));
  line(out, "download_active:%d", i32(b, ab::download_active));
  line(out, "byte_total:%s", i64(b, ab::byte_total).c_str());
  line(out, "byte_download:%s", i64(b, ab::byte_download).c_str());
  line(out, "download_bitrate:%d", i32(b, ab::download_bitrate));
  line(out, "upload_bitrate:%d", i32(b, ab::upload_bitrate));
  line(out, "net=%d", i32(b, ab::net));
  line(out, "region: %s-%d", i64(b, ab::region_high).c_str(), u16(b, ab::region_low));
  line(out, "peer_id:%s", qel::utils::hex_encode(b + ab::peer_id, 20).c_str());
  line(out, "cmc-iden:%s", ab::get_list(b, ab::cmc_iden, ab::cmc_iden_bytes).c_str());
  line(out, "cmc-path:%s", ab::get_utf16(b, ab::cmc_path, ab::path_bytes).c_str());
  line(out, "cmc-timestamp:%s,%s", i64(b, ab::cmc_timestamp).c_str(), local_time(b, ab::cmc_timestamp).c_str());
  line(out, "cmc-port:%d", u16(b, ab::cmc_port));
  line(out, "cmc-udp-port=%d", u16(b, ab::cmc_udp_port));
  line(out, "cmc-version=%s", quad(b, ab::cmc_version).c_str());
  line(out, "cmc-pid=%d", i32(b, ab::cmc_pid));
  line(out, "proxy-traffic-hint:%d", i32(b, ab::proxy_traffic_hint));
  line(out, "notify-wnd=%d", i32(b, ab::notify_wnd));
  line(out, "notify-message:%d", i32(b, ab::notify_message));
  line(out, "proxy-pac-hint:%d", i32(b, ab::proxy_pac_hint));
  line(out, "pac-format:%s", ab::get_list(b, ab::pac_format, ab::pac_format_bytes).c_str());
  line(out, "pac-domain:%s", ab::get_list(b, ab::pac_domain, ab::pac_domain_bytes).c_str());
  line(out, "pac-domain-refuse:%s", ab::get_list(b, ab::pac_domain_refuse, ab::pac_domain_bytes).c_str());
  line(out, "proxy_start_stub_hint:%d", i32(b, ab::proxy_start_stub_hint));
  line(out, "proxy_next_time_try_start_stub:%d", i32(b, ab::proxy_next_time_try_start_stub));
  line(out, "proxy_try_start_stub_timeval:%d", i32(b, ab::proxy_try_start_stub_timeval));
  line(out, "proxy_bypass_select:%d", i32(b, ab::proxy_bypass_select));
  line(out, "mc-start-reasion: %s", reason(b, ab::mc_start_reason).c_str());
  line(out, "desktop-start-reasion: %s", reason(b, ab::desktop_start_reason).c_str());
  line(out, "sdl-tm-state: %d", i32(b, ab::sdl_tm_state));
  line(out, "url-dispatch-type: %d", i32(b, ab::url_dispatch_type));
  line(out, "tavrin-path: %s", ab::get_utf16(b, ab::tavrin_path, ab::path_bytes).c_str());
  line(out, "tavrin-port: %d", u16(b, ab::tavrin_port));
  line(out, "tavrin-pid: %d", i32(b, ab::tavrin_pid));
  return out;
}

}  // namespace zorvi
