/*
 * Covers the parsing of a four-part version out of free text, the dotted address text, and the
 * 20-byte peer id with its equality, embedded time and two text forms. The version parser writes
 * into the caller's array and returns 0 or -1, so the tests look at both the result and what the
 * array holds afterwards.
 */
#include "common/accelerator_version.h"
#include "common/peer_id.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AcceleratorVersion, FormsInOrder) {
  struct Case {
    const char* text;
    int result;
    uint16_t expected[4];
  };
  const Case cases[] = {
      {"1.2.3.4", 0, {1, 2, 3, 4}},
      {"Peer 5.6.7.8 (build: 2024-01-01)", 0, {5, 6, 7, 8}},
      {"Accelerator 2,0,15,301", 0, {2, 0, 15, 301}},
      {"3.4.5", 0, {3, 4, 5, 9}},  // the fourth part is kept
      {"192.168.1.20", 0, {192, 168, 1, 20}},
      {"", -1, {9, 9, 9, 9}},
      {"1.2", -1, {9, 9, 9, 9}},
      {"version one", -1, {9, 9, 9, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The nines reveal which parts were written: a failed parse leaves all four, and "3.4.5"
    // leaves only the last.
    uint16_t parts[4] = {9, 9, 9, 9};
    EXPECT_EQ(varnel::parse_accelerator_version(parts, c.text), c.result);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(parts[i], c.expected[i]) << i;
  }
  uint16_t parts[4] = {1, 1, 1, 1};
  EXPECT_EQ(varnel::parse_accelerator_version(parts, nullptr), -1);
  // An over-long name in the comma form is bounded, not an overrun.
  const std::string long_name = std::string(5000, 'n') + " 1,2,3,4";
  EXPECT_EQ(varnel::parse_accelerator_version(parts, long_name.c_str()), -1);
  EXPECT_EQ(parts[0], 1);
}

TEST(AcceleratorVersion, Ipv4Text) {
  const uint16_t parts[4] = {10, 0, 0, 65535};
  EXPECT_EQ(varnel::ipv4_to_string(parts), "10.0.0.65535");
  EXPECT_EQ(varnel::ipv4_to_string(127, 0, 0, 1), "127.0.0.1");
}

TEST(PeerId, ResetEqualityTimeAndText) {
  varnel::peer_id id;
  for (unsigned i = 0; i < varnel::peer_id::size; ++i) id.bytes[i] = static_cast<uint8_t>(i + 1);
  varnel::peer_id copy = id;
  EXPECT_EQ(copy, id);
  // Flipping one bit of the last byte shows that equality reaches the end of the id.
  copy.bytes[19] ^= 1;
  EXPECT_NE(copy, id);
  EXPECT_EQ(id.to_string(), "0102030405060708090A0B0C0D0E0F1011121314");

  id.reset();
  EXPECT_EQ(id.to_string(), std::string(40, '0'));
  const int64_t when = 1700000000;  // 2023-11-14
  // The time lies in bytes 6 to 13, highest byte first: i = 0 shifts by 56, i = 7 by 0.
  for (int i = 0; i < 8; ++i) id.bytes[6 + i] = static_cast<uint8_t>(when >> (56 - 8 * i));
  const uint8_t mac[6] = {0xAA, 0xBB, 0xCC, 0x01, 0x02, 0x03};
  for (int i = 0; i < 6; ++i) id.bytes[14 + i] = mac[i];
  EXPECT_EQ(id.creation_time(), when);
  const std::string verbose = id.to_string(true);
  // The prefix stops before the day, so a time zone shift cannot break it.
  EXPECT_EQ(verbose.rfind("peer-id: " + id.to_string() + "\nMac:\t\tAABBCC010203\nDate:\t2023-11-", 0), 0u)
      << verbose;
  EXPECT_EQ(verbose.size(), std::string("peer-id: \nMac:\t\t\nDate:\t").size() + 40 + 12 + 19);

  // For this far time the date is left blank and the text ends at the tab.
  for (int i = 0; i < 8; ++i) id.bytes[6 + i] = static_cast<uint8_t>(32535244799LL >> (56 - 8 * i));
  const std::string far = id.to_string(true);
  EXPECT_EQ(far.substr(far.size() - 6), "Date:\t");
}

}  // namespace
