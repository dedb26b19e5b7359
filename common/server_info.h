#pragma once
// Records the accelerator reports about its servers and a resource's
// download addresses.
#include <cstdint>
#include <string>

namespace varnel {

struct p2p_server_info {
  uint32_t kinds = 0;  // p2p_server_kinds_text
  uint32_t domain = 0;
  std::string address;
  uint16_t ports[2] = {};
  uint32_t public_peers = 0;
  uint32_t public_resources = 0;
  uint32_t addresses = 0;
  uint32_t peers = 0;
  uint32_t contents = 0;

  // Kinds, domain, address and ports, then the counters, on one line.
  std::string to_string() const;
};

// A place a range of a resource can be fetched from.
struct p2p_source_address {
  uint64_t start = 0;  // inclusive
  uint64_t end = 0;
  bool valid = false;
  std::string url;

  // "range", "valid" and "url" lines.
  std::string to_string() const;
};

}  // namespace varnel
