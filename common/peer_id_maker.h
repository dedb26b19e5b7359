#pragma once
// Making this machine's peer identity for the download accelerator.
#include "common/peer_id.h"

namespace qel {
namespace utils {

// Byte 0 = 0x10, bytes 6-13 = now (seconds, big-endian), bytes 14-19 = the
// first adapter address found with the filters 7, 3, 1, 0 in turn; without
// one, 0xFF in bytes 14 and 19 and random bytes in 15-18. Always true.
bool make_peer_id(varnel::peer_id& id, int kind);

}  // namespace utils
}  // namespace qel
