/*
 * Maps the shared status block, claims it when no process has, and reads or updates its fields
 * through offset-based copies. Most accessors work on the process-wide link and do nothing but
 * report failure until open_accelerator_shm has succeeded; a few open it themselves first.
 * Opening, closing and dumping take link.lock, while the other accessors use the mapping without
 * it, so the link has to stay open while they run. Liveness is judged from timestamps in the block
 * compared with the current time.
 */
#include "PlayCore/ffmpeg/net/accelerator_link.h"

#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/net/accelerator_block.h"
#include "common/accelerator_version.h"
#include "commons/hex_coding.h"
#include "platform/instance/named_mutex.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <unistd.h>
#include <utility>

namespace zorvi {

namespace ab = accelerator_block;

namespace {

int64_t now_seconds() { return static_cast<int64_t>(std::time(nullptr)); }

// The process link's block to read, or null while it is not open.
const uint8_t* open_block() {
  accelerator_link& link = get_accelerator_link();
  return link.memory.is_open() ? link.memory.data() : nullptr;
}

// The block to write, or null unless it is open for writing.
uint8_t* writable_block() {
  accelerator_link& link = get_accelerator_link();
  return link.memory.is_writable() ? link.memory.data() : nullptr;
}

uint8_t* writable_block_opened_on_demand() {
  // The result is dropped because writable_block checks the outcome. A link already open read-only
  // is not upgraded, so this gives null for it.
  open_accelerator_shm(get_accelerator_link(), accelerator_open_all);
  return writable_block();
}

}  // namespace

std::string accelerator_shm_name() {
  const char* name = std::getenv("VELOR_ACCELERATOR_SHM");
  // An empty variable counts as unset.
  return name && *name ? name : "/shmVarnelPeer";
}

accelerator_link& get_accelerator_link() {
  static accelerator_link link;
  return link;
}

int open_accelerator_shm(accelerator_link& link, int flags) {
  std::lock_guard<std::mutex> guard(link.lock);
  if (link.memory.is_open()) return 0;
  // Bits 1 and 2 are not told apart: either one makes the view writable, and both arguments of
  // open below get the same value.
  const bool writable = (flags & 6) != 0;
  using result = platform::shared_memory::result;
  switch (link.memory.open(accelerator_shm_name(), ab::size, writable, writable)) {
    case result::missing:
      return accelerator_shm_missing;
    case result::create_failed:
      // The errno is folded into the code: errno 13 gives -100013.
      return accelerator_shm_create_failed - link.memory.error();
    case result::map_failed:
      // Without an errno the sum would be a bare -200000, so that case has its own code.
      return link.memory.error() == 0 ? accelerator_shm_map_failed_unknown
                                      : accelerator_shm_map_failed - link.memory.error();
    case result::created:
    case result::opened:
      break;
  }
  if (!writable) return 0;
  uint8_t* block = link.memory.data();
  // A fresh object is zero already; a short one gets its tail cleared.
  const uint32_t length = ab::get<uint32_t>(block, ab::length);
  // A length of 1000 clears bytes 1000 to 4095. The new length is stored after the clearing,
  // because a length below 34 wipes the length field too. A length of 0 clears the whole block,
  // cpid included, so the claim below follows.
  if (length < ab::size) {
    std::memset(block + length, 0, ab::size - length);
    ab::put<uint32_t>(block, ab::length, ab::size);
  }
  // A non-zero cpid means the defaults and registry values are already in place; returning here
  // keeps a later opener from overwriting what has changed since.
  if (ab::get<uint32_t>(block, ab::cpid) != 0) return 0;
  ab::put<uint32_t>(block, ab::cpid, static_cast<uint32_t>(getpid()));
  ab::put<uint32_t>(block, ab::acc_method, ab::claimed_method);
  ab::put<uint32_t>(block, ab::proxy_bypass_select, 1);
  ab::fill_from_registry(block);
  return 1;
}

// Writes nothing to the block: cpid stays set, so reopening the same object finds it claimed and
// returns 0.
int close_accelerator_shm(accelerator_link& link) {
  std::lock_guard<std::mutex> guard(link.lock);
  link.memory.close();
  return 0;
}

std::string dump_accelerator_status() {
  accelerator_link& link = get_accelerator_link();
  // Held while the text is built so that close_accelerator_shm cannot unmap the block meanwhile.
  // The mutex is not recursive, so a caller must not hold it already.
  std::lock_guard<std::mutex> guard(link.lock);
  return link.memory.is_open() ? ab::status_text(link.memory.data()) : std::string();
}

bool accelerator_stamp_fresh(int64_t now, int64_t stamp, int64_t limit) {
  // Unsigned, so that a stamp in the future is far from fresh.
  return static_cast<uint64_t>(now) - static_cast<uint64_t>(stamp) < static_cast<uint64_t>(limit);
}

bool accelerator_proxy_alive(int64_t now, int64_t heartbeat, uint32_t acc_method) {
  // The value written on claiming, 19, has low bits 3 and passes the method test, so on a newly
  // claimed block it is the heartbeat that decides.
  return accelerator_stamp_fresh(now, heartbeat, 5) && (acc_method & 0xF) != 0;
}

bool is_desktop_accelerator_running() { return platform::named_mutex_exists("ezoacc"); }

bool get_accelerator_proxy_address(accelerator_link& link, std::string* address, std::string* host,
                                   uint16_t* port) {
  open_accelerator_shm(link, accelerator_open_all);
  if (!link.memory.is_open()) return false;
  const uint8_t* block = link.memory.data();
  uint16_t ip[4];
  ab::get_quad(block, ab::explicit_proxy_ip, ip);
  const uint16_t explicit_port = ab::get<uint16_t>(block, ab::explicit_proxy_port);
  const uint16_t local_port = ab::get<uint16_t>(block, ab::acc_port);
  std::string proxy_host;
  uint16_t proxy_port = 0;
  // The OR is zero just when all four parts are. An explicit proxy needs both address and port,
  // and is taken without any liveness test; if either is missing, the accelerator's own port is
  // tried.
  if ((ip[0] | ip[1] | ip[2] | ip[3]) != 0 && explicit_port != 0) {
    proxy_host = varnel::ipv4_to_string(ip);
    proxy_port = explicit_port;
  } else if (accelerator_proxy_alive(now_seconds(), ab::get<int64_t>(block, ab::heartbeat),
                                     ab::get<uint32_t>(block, ab::acc_method)) &&
             local_port != 0) {
    proxy_host = "127.0.0.1";
    proxy_port = local_port;
  }
  // A port of 0 stands for "no proxy" from here on, in the outputs and in the result.
  if (port) *port = proxy_port;
  if (host) *host = proxy_host;
  if (address) *address = proxy_port ? proxy_host + ":" + std::to_string(proxy_port) : std::string();
  return proxy_port != 0;
}

int hex_to_bytes(const char* text, uint8_t out[20]) {
  if (!text || !*text) return 0;
  const size_t digits = std::strlen(text);
  // 40 digits fill the 20 bytes of the buffer exactly.
  if (digits % 2 != 0 || digits > 40) return err_refused;
  uint8_t bytes[20];
  const int n = qel::utils::hex_decode(text, bytes, sizeof bytes);
  if (n < 0) return err_refused;
  // Decoding goes to a local buffer first, so a bad digit halfway leaves out untouched. A shorter
  // text replaces just the first n bytes of out.
  std::memcpy(out, bytes, static_cast<size_t>(n));
  return n;
}

int set_accelerator_activity(int active, int64_t time) {
  uint8_t* block = writable_block();
  if (!block) return err_refused;
  ab::put<int64_t>(block, ab::heartbeat, time);
  ab::put<uint32_t>(block, ab::download_active, static_cast<uint32_t>(active));
  // The heartbeat is stored even when nothing is active; going idle also restarts both byte
  // counters from zero.
  if (active <= 0) {
    ab::put<int64_t>(block, ab::byte_total, 0);
    ab::put<int64_t>(block, ab::byte_download, 0);
  }
  return 0;
}

int update_accelerator_bytes(int mode, uint32_t rate, int64_t total, int64_t downloaded) {
  uint8_t* block = writable_block();
  if (!block) return err_refused;
  // The rate is replaced whatever the mode; mode applies to the two counters alone. With a counter
  // at 100 and v 30, a negative mode gives 70, zero gives 30 and a positive one 130.
  ab::put<uint32_t>(block, ab::download_bitrate, rate);
  auto apply = [&](size_t offset, int64_t v) {
    const uint64_t old = static_cast<uint64_t>(ab::get<int64_t>(block, offset));
    // Counters wrap as the accelerator's own do, without overflow traps.
    const uint64_t next = mode < 0 ? old - static_cast<uint64_t>(v) : mode == 0 ? static_cast<uint64_t>(v)
                                                                                : old + static_cast<uint64_t>(v);
    ab::put<int64_t>(block, offset, static_cast<int64_t>(next));
  };
  apply(ab::byte_total, total);
  apply(ab::byte_download, downloaded);
  return 0;
}

namespace {

// Writes each (offset, value) into the process block: 0, or -1 unless it is
// open for writing.
template <class T>
int put_fields(std::initializer_list<std::pair<size_t, T>> fields) {
  uint8_t* block = writable_block();
  if (!block) return err_refused;
  // T decides how many bytes are written and must match the field's width: fields are packed, so a
  // u32 at acc_port (16) would run into acc_version (18).
  for (const auto& field : fields) ab::put<T>(block, field.first, field.second);
  return 0;
}

// Low and high halves of a, then of b, as a four-part version.
int put_version(size_t offset, int a, int b) {
  // For a = 0x00010002 and b = 3 the parts are 2, 1, 3, 0. The cast to unsigned keeps the shift
  // well defined for negative values.
  auto half = [](int v, int shift) { return static_cast<uint16_t>((static_cast<unsigned>(v) >> shift) & 0xFFFF); };
  return put_fields<uint16_t>(
      {{offset, half(a, 0)}, {offset + 2, half(a, 16)}, {offset + 4, half(b, 0)}, {offset + 6, half(b, 16)}});
}

}  // namespace

int set_accelerator_upload_bitrate(uint32_t v) { return put_fields<uint32_t>({{ab::upload_bitrate, v}}); }
int set_accelerator_net(uint32_t v) { return put_fields<uint32_t>({{ab::net, v}}); }
int set_accelerator_method(uint32_t v) { return put_fields<uint32_t>({{ab::acc_method, v}}); }

int set_accelerator_ports(uint16_t port, uint16_t second) {
  return put_fields<uint16_t>({{ab::acc_port, port}, {ab::acc_port_second, second}});
}

int set_accelerator_version(int a, int b) { return put_version(ab::acc_version, a, b); }

int set_accelerator_local_ip(const char* text) {
  uint8_t* block = writable_block();
  if (!block) return err_refused;
  uint16_t ip[4];
  ab::get_quad(block, ab::local_ip, ip);
  const int r = varnel::parse_accelerator_version(ip, text);
  // The stored address is replaced only when the parser returns 0; its other results go to the
  // caller and the field keeps its value.
  if (r == 0) ab::put_quad(block, ab::local_ip, ip);
  return r;
}

int set_accelerator_region(const accelerator_region& region) {
  uint8_t* block = writable_block();
  if (!block) return err_refused;
  ab::put<uint16_t>(block, ab::region_low, region.low);
  ab::put<uint32_t>(block, ab::region_high, region.high_first);
  // region_high holds two u32 side by side, the second 4 bytes in and ending where peer_id starts.
  ab::put<uint32_t>(block, ab::region_high + 4, region.high_second);
  return 0;
}

int set_accelerator_identity(const uint8_t peer_id[20]) {
  uint8_t* block = writable_block();
  if (!block) return err_refused;
  // Separate from cpid, which names the process that claimed the block and is not changed here.
  ab::put<int64_t>(block, ab::pid, static_cast<int64_t>(getpid()));
  std::memcpy(block + ab::peer_id, peer_id, 20);
  return 0;
}

int get_accelerator_identity(uint8_t peer_id[20], accelerator_region* region, uint16_t version[4]) {
  // Reading is enough here, so a read-only view works too; each null output is skipped.
  const uint8_t* block = open_block();
  if (!block) return err_refused;
  if (peer_id) std::memcpy(peer_id, block + ab::peer_id, 20);
  if (region) {
    region->low = ab::get<uint16_t>(block, ab::region_low);
    region->high_first = ab::get<uint32_t>(block, ab::region_high);
    region->high_second = ab::get<uint32_t>(block, ab::region_high + 4);
  }
  if (version) ab::get_quad(block, ab::acc_version, version);
  return 0;
}

int set_accelerator_cmc_timestamp(int64_t t) { return put_fields<int64_t>({{ab::cmc_timestamp, t}}); }

int set_accelerator_cmc_ports(uint16_t port, uint16_t udp_port) {
  return put_fields<uint16_t>({{ab::cmc_port, port}, {ab::cmc_udp_port, udp_port}});
}

int set_accelerator_cmc_version(int a, int b) { return put_version(ab::cmc_version, a, b); }

int set_accelerator_explicit_proxy(const char* ipv4, uint16_t port) {
  uint8_t* block = writable_block_opened_on_demand();
  if (!block) return 0;
  // The port is stored before the address is parsed, and the result 1 does not depend on the
  // parsing: a refused text keeps the earlier address. Port 0 switches the explicit proxy off for
  // get_accelerator_proxy_address.
  ab::put<uint16_t>(block, ab::explicit_proxy_port, port);
  uint16_t ip[4];
  ab::get_quad(block, ab::explicit_proxy_ip, ip);
  if (varnel::parse_accelerator_version(ip, ipv4) == 0) ab::put_quad(block, ab::explicit_proxy_ip, ip);
  return 1;
}

namespace {

size_t start_reason_field(int kind) { return kind == 2 ? ab::mc_start_reason : ab::desktop_start_reason; }

}  // namespace

int set_accelerator_start_reason(const std::string& text, int kind) {
  uint8_t* block = writable_block();
  if (!block) return err_refused;
  // Two bytes are kept for the NULs: 30 characters and 2 terminators fill the 32-byte field.
  constexpr size_t longest = ab::start_reason_bytes - 2;
  std::string reason = text;
  if (reason.size() > longest) {
    const size_t first = reason.find('|');
    const size_t second = first == std::string::npos ? first : reason.find('|', first + 1);
    // Keeps the first two items with their separators: "a|b|" and a long tail becomes "a|b|". With
    // fewer than two '|', or when those items are still too long, the cut to 30 below applies.
    if (second != std::string::npos) reason.resize(second + 1);
    if (reason.size() > longest) reason.resize(longest);
  }
  uint8_t* field = block + start_reason_field(kind);
  // Each '|' is stored as it is, unlike in put_list, so get_text reads the whole reason back up to
  // the first NUL.
  std::memcpy(field, reason.data(), reason.size());
  field[reason.size()] = 0;
  field[reason.size() + 1] = 0;
  return static_cast<int>(reason.size());
}

std::string get_accelerator_start_reason(int kind) {
  const uint8_t* block = open_block();
  const std::string reason = block ? ab::get_text(block, start_reason_field(kind), ab::start_reason_bytes) : "";
  return reason.empty() ? "-" : reason;
}

bool accelerator_start_stub_due(int64_t now) {
  uint8_t* block = writable_block();
  if (!block) return false;
  const uint32_t last = ab::get<uint32_t>(block, ab::proxy_next_time_try_start_stub);
  const uint32_t interval = ab::get<uint32_t>(block, ab::proxy_try_start_stub_timeval);
  // last is the time of the previous attempt, 0 if there was none. With last 1000 and interval 60,
  // 1059 is too early and 1060 is due. The sum is 64-bit, so it cannot wrap as a u32 would.
  if (last != 0 && now < static_cast<int64_t>(last) + interval) return false;
  // Asking uses up the attempt: a true answer starts the next interval, so call this only when
  // ready to start the accelerator.
  ab::put<uint32_t>(block, ab::proxy_next_time_try_start_stub, static_cast<uint32_t>(now));
  return true;
}

bool accelerator_heartbeat_fresh() {
  const uint8_t* block = open_block();
  // Ignores acc_method, so this can be true while is_accelerator_proxy_alive is false.
  return block && accelerator_stamp_fresh(now_seconds(), ab::get<int64_t>(block, ab::heartbeat), 5);
}

bool is_accelerator_proxy_alive() {
  const uint8_t* block = open_block();
  return block && accelerator_proxy_alive(now_seconds(), ab::get<int64_t>(block, ab::heartbeat),
                                          ab::get<uint32_t>(block, ab::acc_method));
}

bool accelerator_cmc_fresh(int64_t seconds) {
  const uint8_t* block = open_block();
  return block && accelerator_stamp_fresh(now_seconds(), ab::get<int64_t>(block, ab::cmc_timestamp), seconds);
}

uint16_t get_accelerator_local_port(bool require_method) {
  open_accelerator_shm(get_accelerator_link(), accelerator_open_all);
  const uint8_t* block = open_block();
  if (!block) return 0;
  if (!accelerator_stamp_fresh(now_seconds(), ab::get<int64_t>(block, ab::heartbeat), 5)) return 0;
  if (require_method && (ab::get<uint32_t>(block, ab::acc_method) & 0xF) == 0) return 0;
  // Can still be 0 with a fresh heartbeat if no port has been stored. The explicit proxy is not
  // considered here.
  return ab::get<uint16_t>(block, ab::acc_port);
}

}  // namespace zorvi
