/*
 * Pins the exact texts printed for protocol words, and the tick and 64-bit arithmetic helpers. The
 * texts follow different rules: urgency names one level, flag sets join a name for each table
 * entry that matches, and the address type is read as an enumeration or as property bits,
 * depending on bit 0x1000000. The conversions are checked at values where truncation shows.
 */
#include "common/protocol_texts.h"
#include "common/ticks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace varnel;

struct text_case {
  uint32_t word;
  std::string text;
};

TEST(ProtocolTexts, UrgencyFirstMatchingLevelWins) {
  // Higher levels win: 0x4010 also has the bit 0x10 that makes 0x14 low, yet prints as high. The
  // level names are padded to 11 characters.
  const text_case cases[] = {
      {0x4010, "HIGH-URGENT"}, {0x2000, "NORM-URGENT"}, {0x1100, "P2P-URGENT "}, {0x104, "NORMAL     "},
      {0x14, "LOW        "},   {0x4, "LOWER      "},   {0, "UNKNOWN\t"},         {0x10000, "UNKNOWN\t"},
  };
  for (const text_case& c : cases) EXPECT_EQ(p2p_urgency_text(c.word), c.text) << std::hex << c.word;
}

TEST(ProtocolTexts, FlagSetsInTableOrder) {
  struct flag_case {
    std::string (*text)(uint32_t);
    uint32_t word;
    std::string expected;
  };
  // A bit can carry two names, as 0x100000 does, and a bit outside the table, such as 0x20 for
  // server kinds, prints nothing. Only the connect methods have a word for zero, "NULL"; the
  // message flags give an empty text.
  const flag_case cases[] = {
      {p2p_message_flags_text, 0x100000, "|REQUEST_RESOURCE_LIST||BATCH_MODE|"},
      // 0x20 is printed before 0x4: table order, not bit order.
      {p2p_message_flags_text, 0x25, "|HAVING_BITMAP||REQUEST_SOURCE||REQUEST_DATA|"},
      {p2p_message_flags_text, 0, ""},
      {p2p_connect_methods_text, 0, "NULL"},
      {p2p_connect_methods_text, 0x21, "|tcp_public(1) |utcp_public(32) "},
      {p2p_connect_methods_text, 0x600, "|utcp_with_punch(512)|rev_utcp_with_punch(1024)"},
      {p2p_resource_events_text, 0x30001, "|RESOURCE_HAVE||RESOURCE_MEDIA_HEADER||RESOURCE_SIZE|"},
      {p2p_resource_events_text, 0x80000, "|RESOURCE_LOAD_MEDIA_HEADER|"},
      {p2p_overlays_text, 0x41, "|OVERLAY_KAD||OVERLAY_CDN|"},
      {p2p_peer_roles_text, 0x7, "SUPER_RELAY|NORMAL_RELAY|NORMAL_PEER|"},
      {p2p_server_kinds_text, 0x1F, "INDEX|CHANNEL|AUTH|STAT|DIGGER|"},
      {p2p_server_kinds_text, 0x20, ""},
  };
  for (const flag_case& c : cases) EXPECT_EQ(c.text(c.word), c.expected) << std::hex << c.word;
}

TEST(ProtocolTexts, ServiceState) {
  EXPECT_STREQ(p2p_service_state_text(0), "UNKNOWN");
  EXPECT_STREQ(p2p_service_state_text(3), "SERVING");
  EXPECT_STREQ(p2p_service_state_text(7), "FAILURE");
  EXPECT_STREQ(p2p_service_state_text(8), "INVALID VALUE");
  // The largest unsigned value must be caught by the range check as 8 is, not taken for a negative
  // index.
  EXPECT_STREQ(p2p_service_state_text(0xFFFFFFFF), "INVALID VALUE");
}

TEST(ProtocolTexts, AddressTypeBothForms) {
  // Some properties hide others: 0x1000303 prints only "super peer" despite its public ip and port
  // bits, and 0x1002803 shows the block but no ports. NAT with neither a kind nor a port counts as
  // still detecting, so 0x1000802 names its port instead.
  const text_case cases[] = {
      // Enumeration form.
      {0, "unknown"},
      {3, "direct"},
      {7, "upnp_both"},
      {8, "NAT"},
      {9, "NAT"},
      {12, "NAT"},
      {13, "INVALID"},
      // Detected properties.
      {0x1000000, "NOT AVAILABLE."},
      {0x1000100, "super peer"},
      {0x1000303, "super peer"},
      {0x1000200, "public ip, behind firewall"},
      {0x1000203, "public ip, public tcp port, public udp port"},
      {0x1000402, "upnp, public udp port"},
      {0x1004800, "NAT, net_detecting... (connect relay by tcp)"},
      {0x1000890, "NAT, full cone"},
      {0x1001880, "NAT, upnp nat, symmetric"},
      {0x1002803, "NAT, nat_block"},
      {0x1000802, "NAT, public udp port"},
      {0x1004000, "NOT AVAILABLE. (connect relay by tcp)"},
  };
  for (const text_case& c : cases) EXPECT_EQ(p2p_address_type_text(c.word), c.text) << std::hex << c.word;
}

TEST(Ticks, ConversionsTruncateInTheirOrder) {
  // The expected numbers below hold only at this frequency, so the test stops if it differs.
  ASSERT_EQ(qpc_frequency(), 10000000);
  EXPECT_EQ(ticks_to_seconds(15000000), 1);
  EXPECT_EQ(ticks_to_seconds(9999999), 0);
  // Division truncates toward zero, so -2.5 seconds become -2, not -3.
  EXPECT_EQ(ticks_to_seconds(-25000000), -2);
  EXPECT_EQ(ticks_to_microseconds(12345), 1000);  // millisecond resolution
  // 1999 microseconds are cut to 1 millisecond before scaling, which gives 10000 ticks and not
  // 19990.
  EXPECT_EQ(microseconds_to_ticks(1999), 10000);
  EXPECT_EQ(seconds_to_ticks(3), 30000000);
  EXPECT_EQ(ticks_to_seconds(seconds_to_ticks(100000000)), 100000000);
  // A counter a year into the machine's uptime still converts without overflow.
  const int64_t year = 365LL * 24 * 3600;
  EXPECT_EQ(ticks_to_seconds(seconds_to_ticks(year)), year);
  const int64_t a = qpc_now(), b = qpc_now();
  EXPECT_LE(a, b);
}

TEST(Ticks, SixtyFourBitHelpers) {
  EXPECT_EQ(range_length(5, 5), 1u);
  EXPECT_EQ(range_length(5, 4), 0u);
  EXPECT_EQ(range_length(0, 9), 10u);
  // The full range has 2^64 positions, one more than the type can hold, so the length stays at the
  // maximum.
  EXPECT_EQ(range_length(0, UINT64_MAX), UINT64_MAX);
  EXPECT_TRUE(int64_less(-1, 0));
  EXPECT_TRUE(int64_less_equal(3, 3));
  EXPECT_FALSE(int64_greater_equal(-5, 2));
  int64_t out = 0;
  int64_sum(INT64_MAX, 1, out);
  // The sum wraps around instead of overflowing as a signed addition would.
  EXPECT_EQ(out, INT64_MIN);
  int64_difference(10, 25, out);
  EXPECT_EQ(out, -15);
}

}  // namespace
