#pragma once
// Bits of a peer's address-type word in its flag form (bit `flag_form` set):
// what was detected about the peer's reachability. Without `flag_form` the
// word is an enumeration (0 unknown ... 12), see p2p_address_type_text.
#include <cstdint>

namespace varnel {
namespace address_type {

constexpr uint32_t public_tcp_port = 0x1;
constexpr uint32_t public_udp_port = 0x2;
constexpr uint32_t port_flags = 0xF;
constexpr uint32_t full_cone = 0x10;
constexpr uint32_t addr_cone = 0x20;
constexpr uint32_t port_cone = 0x40;
constexpr uint32_t symmetric = 0x80;
constexpr uint32_t cone_bits = 0xF0;  // the NAT kind
constexpr uint32_t super_peer = 0x100;
constexpr uint32_t public_ip = 0x200;
constexpr uint32_t upnp = 0x400;
constexpr uint32_t nat = 0x800;
constexpr uint32_t upnp_nat = 0x1000;
constexpr uint32_t nat_block = 0x2000;
constexpr uint32_t relay_by_tcp = 0x4000;
constexpr uint32_t flag_form = 0x1000000;  // alone: nothing detected yet

// Values of the enumeration form that accept incoming connections.
constexpr uint32_t enum_direct = 3;
constexpr uint32_t enum_upnp = 4;

}  // namespace address_type
}  // namespace varnel
