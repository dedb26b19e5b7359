#pragma once
// The 20-byte identity of a peer of the download accelerator's protocol:
// byte 0 the kind, bytes 1-5 zero, bytes 6-13 the creation time (seconds since
// 1970, big-endian), bytes 14-19 the machine's adapter address or filler.
#include <cstdint>
#include <string>

namespace varnel {

struct peer_id {
  static constexpr unsigned size = 20;
  uint8_t bytes[size] = {};

  // All 20 bytes zero.
  void reset();
  bool operator==(const peer_id& other) const;
  bool operator!=(const peer_id& other) const { return !(*this == other); }
  // Bytes 6-13 read big-endian.
  int64_t creation_time() const;
  // Compact: the 40 uppercase hexadecimal digits. Verbose: three lines
  // "peer-id: ", "Mac:\t\t" and "Date:\t" (local time; empty for times from
  // 32535244799 on).
  std::string to_string(bool verbose = false) const;
};

// Eight bytes at data[position] read most significant first.
uint64_t read_big_endian64(const uint8_t* data, unsigned position);

}  // namespace varnel
