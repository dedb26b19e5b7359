#pragma once
// The link to the peer-to-peer download accelerator, a separate process that
// offers a local HTTP proxy: both sides share the status block of
// accelerator_block.h in named shared memory. The accelerator keeps its
// heartbeat, proxy port and counters there; the engine reads them to decide
// whether the proxy is alive and where it listens, and the first engine that
// finds the block unclaimed fills it from the accelerator's registry values.
#include "platform/shared_memory/shared_memory.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace zorvi {

// The mapping of the block in this process: one per process, opened by the
// first caller that needs it and left open for the life of the process.
struct accelerator_link {
  platform::shared_memory memory;
  std::mutex lock;  // guards open and close
};

// The name of the shared-memory object, "/shmVarnelPeer"; a test names its
// own through VELOR_ACCELERATOR_SHM so that it meets no other process's block.
std::string accelerator_shm_name();

accelerator_link& get_accelerator_link();

// Open flags: bit 0 read, bit 1 write, bit 2 create; the engine passes 7.
constexpr int accelerator_open_all = 7;

// Failures of open_accelerator_shm; the last two less the system's errno.
constexpr int accelerator_shm_missing = -1;
constexpr int accelerator_shm_create_failed = -100000;
constexpr int accelerator_shm_map_failed = -200000;
constexpr int accelerator_shm_map_failed_unknown = -200;  // mapping failed without an errno

// 0 when already open or the block was claimed before, 1 when this call
// claimed it (and filled it from the registry), -1 when the block does not
// exist and creating it was not asked for, -100000 - errno when creating
// fails, -200000 - errno when mapping it fails. A view without bit 1 or 2 is
// read-only: it neither repairs nor fills the block.
int open_accelerator_shm(accelerator_link& link, int flags);
// Unmaps and closes. 0.
int close_accelerator_shm(accelerator_link& link);

// Opens the block (flags 7) and tells where to reach a usable proxy: the
// explicitly set one when its address and port are set, else the
// accelerator's own on 127.0.0.1 while it is alive. True with the address
// ("host:port"), host and port filled (each may be null); false with *port 0
// and empty texts when there is none, outputs untouched when the block
// cannot be opened.
bool get_accelerator_proxy_address(accelerator_link& link, std::string* address, std::string* host,
                                   uint16_t* port);

// Whether the desktop accelerator runs: it holds its lock "ezoacc" in the
// session's runtime folder while it does (the named mutex of platform/).
bool is_desktop_accelerator_running();

// The block as text, one "label value" line per field, each ended by
// "\r\n"; empty when the process link is not open.
std::string dump_accelerator_status();

// An even number (at most 40) of hexadecimal digits into bytes: their count
// (0 for a null or empty text), -1 for anything else; out unchanged then.
int hex_to_bytes(const char* text, uint8_t out[20]);

// The rules, on values read from a block at time `now` (seconds since 1970).
// Fresh: 0 <= now - stamp < limit seconds (a stamp in the future is stale).
bool accelerator_stamp_fresh(int64_t now, int64_t stamp, int64_t limit);
// Alive: the heartbeat is fresh within 5 seconds and the proxy serves.
bool accelerator_proxy_alive(int64_t now, int64_t heartbeat, uint32_t acc_method);

// Region record of the block.
struct accelerator_region {
  uint16_t low = 0;
  uint32_t high_first = 0;
  uint32_t high_second = 0;
};

// Setters and getters of the process link's block: the accelerator's side
// of the format and the engine's probes. -1 (false, or 0 for a value) while
// the link is not open, except where noted.
int set_accelerator_activity(int active, int64_t time);
// mode -1 subtracts, 0 sets, 1 adds the byte counters.
int update_accelerator_bytes(int mode, uint32_t rate, int64_t total, int64_t downloaded);
int set_accelerator_upload_bitrate(uint32_t v);
int set_accelerator_net(uint32_t v);
int set_accelerator_method(uint32_t v);
int set_accelerator_ports(uint16_t port, uint16_t second);
// Low and high halves of a, then of b.
int set_accelerator_version(int a, int b);
int set_accelerator_local_ip(const char* text);
int set_accelerator_region(const accelerator_region& region);
// pid := this process; peer_id := the 20 bytes.
int set_accelerator_identity(const uint8_t peer_id[20]);
int get_accelerator_identity(uint8_t peer_id[20], accelerator_region* region, uint16_t version[4]);
int set_accelerator_cmc_timestamp(int64_t t);
int set_accelerator_cmc_ports(uint16_t port, uint16_t udp_port);
int set_accelerator_cmc_version(int a, int b);
// Opens the block (flags 7) first. 1, or 0 when it cannot be opened.
int set_accelerator_explicit_proxy(const char* ipv4, uint16_t port);
// kind 2: the mc reason, any other: the desktop one. A text of 31
// characters or more is cut after its second '|', and to 30 characters.
// The characters copied.
int set_accelerator_start_reason(const std::string& text, int kind);
// "-" when empty or not open.
std::string get_accelerator_start_reason(int kind);
// Whether another attempt to start the accelerator is due at `now`; a due
// attempt is recorded.
bool accelerator_start_stub_due(int64_t now);
bool accelerator_heartbeat_fresh();
bool is_accelerator_proxy_alive();
bool accelerator_cmc_fresh(int64_t seconds);
// Opens the block (flags 7) first. The local proxy port while the heartbeat
// is fresh (and, with require_method, the proxy serves), else 0.
uint16_t get_accelerator_local_port(bool require_method);

}  // namespace zorvi
