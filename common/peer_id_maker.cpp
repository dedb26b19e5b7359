/*
 * Builds a peer identity from the current time and an adapter address, or from filler bytes when
 * no address is found.
 */
#include "common/peer_id_maker.h"

#include "commons/system_helpers.h"
#include "platform/time/clock.h"

#include <random>

namespace qel {
namespace utils {

bool make_peer_id(varnel::peer_id& id, int /*kind*/) {
  unsigned char mac[6] = {};
  bool found = false;
  for (int filter : {7, 3, 1, 0}) {
    if (get_mac_address(mac, sizeof mac, filter)) {
      found = true;
      break;
    }
  }
  // Must come before the fields are filled: bytes 1 to 5 are not written below and have to be
  // zero.
  id.reset();
  if (found) {
    for (int i = 0; i < 6; ++i) id.bytes[14 + i] = mac[i];
  } else {
    std::mt19937 random(static_cast<uint32_t>(platform::performance_counter()));
    id.bytes[14] = 0xFF;
    id.bytes[19] = 0xFF;
    for (int i = 15; i <= 18; ++i) id.bytes[i] = static_cast<uint8_t>(random() & 0xFF);
  }
  const uint64_t created = static_cast<uint64_t>(now());
  // Shifts from 56 down to 0 put the most significant byte at index 6, the order creation_time
  // reads.
  for (int i = 0; i < 8; ++i) id.bytes[6 + i] = static_cast<uint8_t>(created >> (56 - 8 * i));
  id.bytes[0] = 0x10;
  return true;
}

}  // namespace utils
}  // namespace qel
