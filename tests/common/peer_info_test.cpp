/*
 * Pins how a peer record changes, classifies and prints its address data, and how two records
 * together select a connection class. The address_type word drives most of it: with bit 0x1000000
 * set it is a set of property bits, otherwise a small enumeration value. Setters keep those bits
 * consistent, the reachability queries read them, and the connection class depends on both ends'
 * words, the distance and the public addresses.
 */
#include "common/connect_class.h"
#include "common/peer_info.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace varnel;

TEST(PeerInfo, NewAndResetRecords) {
  peer_info peer;
  // A new record has only the marker bit of the property form, which counts as an unknown type;
  // 255 stands in distance and level until they are set.
  EXPECT_EQ(peer.address_type, 0x1000000u);
  EXPECT_EQ(peer.distance, 255);
  EXPECT_EQ(peer.level, 255);
  EXPECT_FALSE(peer.type_known());
  EXPECT_TRUE(peer.address_incomplete());

  peer.id.bytes[0] = 0x10;
  peer.user_name = "u";
  peer.private_address = "192.168.1.2";
  peer.private_ports[0] = 1;
  peer.private_ports[1] = 2;
  peer.public_address = "8.8.8.8";
  peer.relay_address = "9.9.9.9";
  peer.relay_port = 5;
  peer.relay_id.bytes[3] = 1;
  peer.address_type = 0x1000203;
  peer.distance = 1;
  peer.level = 3;
  EXPECT_FALSE(peer.address_incomplete());

  peer_info copy = peer;
  EXPECT_EQ(copy, peer);
  copy.level = 7;  // not part of equality
  copy.distance = 9;
  EXPECT_EQ(copy, peer);
  copy.public_ports[1] = 4;
  EXPECT_NE(copy, peer);

  peer.reset_addresses();
  EXPECT_EQ(peer.address_type, 0x1000000u);
  EXPECT_EQ(peer.distance, 255);
  EXPECT_EQ(peer.level, 255);
  // The joined text is empty only if all three addresses were cleared.
  EXPECT_EQ(peer.private_address + peer.public_address + peer.relay_address, "");
  EXPECT_EQ(peer.relay_port, 0);
  EXPECT_EQ(peer.private_ports[0] + peer.private_ports[1], 0);
  EXPECT_EQ(peer.relay_id, peer_id());
  EXPECT_EQ(peer.user_name, "u");  // the identity stays
}

TEST(PeerInfo, AddressTypeOperations) {
  struct op_case {
    const char* name;
    uint32_t before;
    std::function<void(peer_info&)> op;
    uint32_t after;
  };
  // Each row gives the whole word before and after, so bits that must be cleared or kept are
  // checked along with the one being set. For "nat", 0x10026F3 loses 0x2000, 0x400, 0x200 and the
  // kind bits 0xF0, gains 0x800 and keeps the port bits 0x3, giving 0x1000803. "nat block" also
  // drops the ports and the 0x4000 relay bit, while "nat kind" replaces 0x90 by 0x40 instead of
  // adding to it.
  const op_case cases[] = {
      {"super peer", 0x10000F3, [](peer_info& p) { p.set_super_peer(); }, 0x1000103},
      {"public ip", 0x10038F1, [](peer_info& p) { p.set_public_ip(); }, 0x1000201},
      {"tcp and udp ports", 0x1000200, [](peer_info& p) { p.set_public_tcp_port(), p.set_public_udp_port(); },
       0x1000203},
      {"upnp clears NAT findings", 0x10038F0, [](peer_info& p) { p.set_property(0x400); }, 0x1000400},
      {"other property added", 0x1000800, [](peer_info& p) { p.set_property(0x1000); }, 0x1001800},
      {"nat", 0x10026F3, [](peer_info& p) { p.set_nat(); }, 0x1000803},
      {"nat kind", 0x1000890, [](peer_info& p) { p.set_nat_kind(0x40); }, 0x1000840},
      {"nat block", 0x100C8F3, [](peer_info& p) { p.set_nat_block(); }, 0x1002000},
      {"relay on", 0x1000000, [](peer_info& p) { p.set_relay_by_tcp(true); }, 0x1004000},
      {"relay off", 0x1004200, [](peer_info& p) { p.set_relay_by_tcp(false); }, 0x1000200},
      {"clear ports", 0x100020F, [](peer_info& p) { p.clear_port_flags(); }, 0x1000200},
  };
  for (const op_case& c : cases) {
    SCOPED_TRACE(c.name);
    peer_info p;
    p.address_type = c.before;
    c.op(p);
    EXPECT_EQ(p.address_type, c.after) << std::hex << p.address_type;
  }
  peer_info p;
  p.address_type = 0x1000810;
  EXPECT_TRUE(p.full_cone());
  EXPECT_EQ(p.nat_kind(), 0x10u);
  p.address_type = 0x1000010;  // a cone bit without a NAT is no full cone
  EXPECT_FALSE(p.full_cone());
  // Bit 0x1000 alone answers both UPnP queries but does not imply the NAT bit 0x800.
  p.address_type = 0x1001000;
  EXPECT_TRUE(p.upnp_or_upnp_nat());
  EXPECT_TRUE(p.upnp_nat());
  EXPECT_FALSE(p.nat());
}

TEST(PeerInfo, Reachability) {
  struct reach_case {
    uint32_t type;
    bool tcp, udp, accepts;
  };
  // A port bit alone is not enough. 0x1000811 is reachable by TCP because NAT comes with the full
  // cone bit 0x10; 0x1000881 has the same port bit but another NAT kind, and 0x1000011 has the
  // cone bit without NAT, so both fail.
  const reach_case cases[] = {
      {0x1000000, false, false, false}, {0x1000200, false, false, false}, {0x1000201, true, false, true},
      {0x1000202, false, true, true},   {0x1000403, true, true, true},    {0x1000811, true, false, true},
      {0x1001812, false, true, true},   {0x1000881, false, false, false}, {0x1000011, false, false, false},
      // Enumeration form: only "direct" and "upnp" accept connections.
      {3, true, true, true},            {4, false, false, true},          {1, false, false, false},
  };
  for (const reach_case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.type);
    peer_info p;
    p.address_type = c.type;
    // The mask turns the expectation to false for the enumeration rows: type 3 accepts
    // connections, yet neither port query reports it reachable.
    EXPECT_EQ(p.reachable_by_tcp(), c.tcp && (c.type & 0x1000000));
    EXPECT_EQ(p.reachable_by_udp(), c.udp && (c.type & 0x1000000));
    EXPECT_EQ(p.accepts_connections(), c.accepts);
    // The id is changed last, since from here on it overrides the address type just tested.
    p.id.bytes[0] = 0xF3;  // a server is reachable whatever its address type says
    EXPECT_TRUE(p.reachable_by_tcp());
    EXPECT_TRUE(p.reachable_by_udp());
    EXPECT_TRUE(p.accepts_connections());
  }
}

TEST(ConnectClass, Table) {
  const uint32_t tcp = 0x1000201, udp = 0x1000202, both = 0x1000203, neither = 0x1000200, unknown = 0x1000000;
  struct class_case {
    uint32_t local, remote;
    bool prefer_udp;
    int expected;
  };
  // With TCP as 0, UDP as 1 and neither as 2, the class is 33 + 3 * local + remote: UDP to TCP
  // gives 33 + 3 + 0 = 36. An end with both ports counts as UDP when prefer_udp is set, otherwise
  // as TCP. An unknown end counts as neither, but if the other end is not reachable either the
  // result is 0 rather than 41.
  const class_case cases[] = {
      {tcp, tcp, false, 33},         {tcp, udp, false, 34},      {tcp, neither, false, 35},
      {udp, tcp, false, 36},         {udp, udp, false, 37},      {udp, neither, false, 38},
      {neither, tcp, false, 39},     {neither, udp, false, 40},  {neither, neither, false, 41},
      {both, both, false, 33},       {both, both, true, 37},     {both, tcp, true, 36},
      {tcp, unknown, false, 35},     {neither, unknown, false, 0}, {unknown, udp, false, 40},
      {unknown, unknown, false, 0},  {0, neither, false, 0},     {both, 0, true, 38},
  };
  for (const class_case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.local << " " << c.remote << " " << c.prefer_udp);
    peer_info local, remote;
    local.address_type = c.local;
    remote.address_type = c.remote;
    EXPECT_EQ(p2p_connect_class(local, remote, c.prefer_udp), c.expected);
  }

  // Both types stay unknown here, so a nonzero class can come only from the distance or the public
  // addresses.
  peer_info local, remote;
  local.public_address = remote.public_address = "192.168.1.2";  // equal but private
  EXPECT_EQ(p2p_connect_class(local, remote, false), 0);
  remote.distance = 1;
  EXPECT_EQ(p2p_connect_class(local, remote, false), 32);
  remote.distance = 2;
  local.public_address = remote.public_address = "8.8.4.4";
  EXPECT_EQ(p2p_connect_class(local, remote, false), 32);
  local.public_address = "8.8.8.8";
  EXPECT_EQ(p2p_connect_class(local, remote, false), 0);
}

TEST(PeerInfo, Texts) {
  peer_info p;
  for (unsigned i = 0; i < peer_id::size; ++i) p.id.bytes[i] = static_cast<uint8_t>(i);
  p.user_name = "alice";
  p.version[0] = 2, p.version[1] = 0, p.version[2] = 15, p.version[3] = 301;
  p.region = 86;
  p.sub_region = 0x1207;  // the sub-region is the low byte
  p.address_type = 0x1000203;
  p.private_address = "192.168.1.2";
  p.private_ports[0] = 8000, p.private_ports[1] = 8001;
  p.public_address = "8.8.8.8";
  p.public_ports[0] = 9000, p.public_ports[1] = 9001;
  p.relay_address = "1.2.3.4";
  p.relay_port = 80;
  p.distance = 2;
  p.distance_extra = 4;
  p.level = 1;
  // The relay id is never set, so it prints as forty zeros.
  const std::string zeros(40, '0');
  EXPECT_EQ(p.verbose_text(),
            "\tdistance:\t2 : 4\n"
            "\tregion:  86 - 7\n"
            "\tezo version: 2.0.15.301\n"
            "\tuser:\t  alice\n"
            "\taddress_type:    public ip, public tcp port, public udp port\n"
            "\tprivate address: 192.168.1.2 : 8000 : 8001\n"
            "\tpublic  address: 8.8.8.8 : 9000 : 9001\n"
            "\trelay   address: " + zeros + " : 1.2.3.4 : 80\n"
            "\tlevel:         : 1\n");
  const std::string id = p.id.to_string();
  EXPECT_EQ(p.line_text(false), id + " :   2 :  4 :    86 -  7 : 2.0.15.301");
  EXPECT_EQ(p.line_text(true), id + " :   2 :  4 :    86 -  7 : 2.0.15.301 : 192.168.1.2 :   8.8.8.8 1.2.3.4");
  p.public_address = std::string(600, 'a');  // long texts are not cut
  // The 55 is 37 characters from the id through the version, 17 for the private address with its
  // separators, and the space before the relay address; the 7 is the length of 1.2.3.4.
  EXPECT_EQ(p.line_text(true).size(), id.size() + 55 + 600 + 7);
}

}  // namespace
