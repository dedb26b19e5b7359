/*
 * Compares, clears and prints the 20-byte peer identity; the verbose text takes its date from the
 * bytes that creation_time decodes through read_big_endian64.
 */
#include "common/peer_id.h"

#include "commons/hex_coding.h"

#include <cstring>
#include <ctime>

namespace varnel {

namespace {
const int64_t last_printable_time = 32535244799;  // 3000-12-31 23:59:59 UTC
}

// Each step moves the earlier bytes up by eight bits, so six zero bytes followed by 01 02 give
// 0x0102. The caller must provide eight readable bytes from `position` on.
uint64_t read_big_endian64(const uint8_t* data, unsigned position) {
  uint64_t value = 0;
  for (unsigned i = 0; i < 8; ++i) value = (value << 8) | data[position + i];
  return value;
}

void peer_id::reset() { std::memset(bytes, 0, sizeof bytes); }

bool peer_id::operator==(const peer_id& other) const {
  return std::memcmp(bytes, other.bytes, sizeof bytes) == 0;
}

int64_t peer_id::creation_time() const {
  return static_cast<int64_t>(read_big_endian64(bytes, 6));
}

std::string peer_id::to_string(bool verbose) const {
  const std::string hex = qel::utils::hex_encode(bytes, size);
  if (!verbose) return hex;
  // Stays empty when the time is past the limit or cannot be converted; the Date label is printed
  // all the same.
  std::string date;
  const int64_t created = creation_time();
  if (created < last_printable_time) {
    const time_t t = static_cast<time_t>(created);
    struct tm local;
    char text[64];
    if (localtime_r(&t, &local) && std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local))
      date = text;
  }
  return "peer-id: " + hex + "\nMac:\t\t" + qel::utils::hex_encode(bytes + 14, 6) + "\nDate:\t" +
         date;
}

}  // namespace varnel
