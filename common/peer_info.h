#pragma once
// The record of a peer of the accelerator's protocol: identity, version,
// region, addresses and what is known of its reachability.
#include <cstdint>
#include <string>

#include "common/address_type.h"
#include "common/peer_id.h"

namespace varnel {

struct peer_info {
  peer_id id;
  std::string user_name;
  uint16_t version[4] = {};
  uint16_t region = 0;
  uint32_t sub_region = 0;  // the low byte is the sub-region
  uint32_t region_extra = 0;
  uint32_t address_type = address_type::flag_form;  // see address_type.h
  uint16_t private_ports[2] = {};
  uint16_t public_ports[2] = {};
  std::string private_address;  // dotted IPv4
  std::string public_address;
  std::string relay_address;
  uint16_t relay_port = 0;
  uint16_t relay_extra = 0;
  peer_id relay_id;
  uint16_t extra_values[2] = {};
  std::string extra_text;
  uint8_t distance = 255;  // 1: a neighbour
  uint8_t distance_extra = 0;
  uint8_t level = 255;
  uint32_t words[2] = {};

  // Forgets the addresses, ports, relay and what was detected.
  void reset_addresses();
  // Same identity, user, address type, addresses with their ports and relay.
  bool operator==(const peer_info& other) const;
  bool operator!=(const peer_info& other) const { return !(*this == other); }

  // Detected properties (the flag form of the address type).
  void set_super_peer();
  void set_public_ip();
  void set_public_tcp_port() { address_type |= address_type::public_tcp_port; }
  void set_public_udp_port() { address_type |= address_type::public_udp_port; }
  void set_property(uint32_t property);
  void set_nat();
  void set_nat_kind(uint32_t cone);
  void set_nat_block();
  void set_relay_by_tcp(bool on);
  void clear_port_flags() { address_type &= ~address_type::port_flags; }

  uint32_t nat_kind() const { return address_type & address_type::cone_bits; }
  bool public_ip() const { return address_type & address_type::public_ip; }
  bool upnp() const { return address_type & address_type::upnp; }
  bool upnp_or_upnp_nat() const { return address_type & (address_type::upnp | address_type::upnp_nat); }
  bool nat() const { return address_type & address_type::nat; }
  bool upnp_nat() const { return address_type & address_type::upnp_nat; }
  // Behind a NAT (plain or upnp) of the full-cone kind.
  bool full_cone() const;
  bool nat_block() const { return address_type & address_type::nat_block; }
  bool relay_by_tcp() const { return address_type & address_type::relay_by_tcp; }
  // Something was detected: neither 0 nor the bare flag form.
  bool type_known() const { return address_type != 0 && address_type != address_type::flag_form; }

  // A server (kind byte 0xF0 and above) is reachable by every test.
  bool server_peer() const { return (id.bytes[0] & 0xF0) == 0xF0; }
  bool reachable_by_tcp() const;
  bool reachable_by_udp() const;
  bool accepts_connections() const;
  // A private address or port, or the public address, is missing.
  bool address_incomplete() const;

  // One labelled line per field group.
  std::string verbose_text() const;
  // One line: identity, distance, region, version, and with `with_addresses`
  // the private, public and relay addresses.
  std::string line_text(bool with_addresses) const;
};

}  // namespace varnel
