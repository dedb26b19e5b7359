/*
 * Checks the bytes of a newly made peer id: 0x10, five zeros, the creation time, then a network
 * card's address or 0xFF filler.
 */
#include "common/peer_id_maker.h"
#include "commons/system_helpers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

namespace qu = qel::utils;

TEST(PeerIdMaker, LayoutOfANewId) {
  varnel::peer_id id;
  // The 0xAB fill proves that the zeros in bytes 1 to 5 are written, not left over.
  std::memset(id.bytes, 0xAB, sizeof id.bytes);
  const int64_t before = qu::now();
  EXPECT_TRUE(qu::make_peer_id(id, 3));
  const int64_t after = qu::now();
  EXPECT_EQ(id.bytes[0], 0x10);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(id.bytes[i], 0) << i;
  EXPECT_GE(id.creation_time(), before);
  EXPECT_LE(id.creation_time(), after);
  unsigned char mac[6] = {};
  bool found = false;
  for (int filter : {7, 3, 1, 0}) {
    if (qu::get_mac_address(mac, 6, filter)) {
      found = true;
      break;
    }
  }
  if (found) {
    EXPECT_EQ(std::memcmp(id.bytes + 14, mac, 6), 0);
  } else {
    EXPECT_EQ(id.bytes[14], 0xFF);
    EXPECT_EQ(id.bytes[19], 0xFF);
  }
}

}  // namespace
