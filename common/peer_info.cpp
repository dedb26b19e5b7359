/*
 * Keeps what was detected about a peer's reachability as bits in one address type word and answers
 * questions from it. The setters remove findings that contradict the new one before adding it, so
 * the outcome depends on the order of the calls. The reachability tests then combine a kind of
 * address (public, upnp or full cone) with the port flags, after letting server identities
 * through. The text methods only read the record.
 */
#include "common/peer_info.h"

#include "common/accelerator_version.h"
#include "common/protocol_texts.h"
#include "commons/string_format.h"

namespace varnel {

namespace bits = address_type;

namespace {

// What a peer with its own public address cannot have.
constexpr uint32_t nat_findings = bits::cone_bits | bits::nat | bits::upnp_nat | bits::nat_block;  // 0x38F0
// What a peer behind a NAT cannot have.
constexpr uint32_t open_findings = bits::cone_bits | bits::public_ip | bits::upnp | bits::nat_block;  // 0x26F0

std::string address_line(const std::string& address, uint16_t first, uint16_t second) {
  return address + " : " + std::to_string(first) + " : " + std::to_string(second);
}

}  // namespace

// The identity, user name, version and region survive. The address type goes back to the bare flag
// form, which type_known reports as nothing detected, and distance and level return to their
// initial 255.
void peer_info::reset_addresses() {
  relay_port = 0;
  relay_extra = 0;
  private_ports[0] = private_ports[1] = 0;
  public_ports[0] = public_ports[1] = 0;
  address_type = bits::flag_form;
  distance = 255;
  private_address.clear();
  public_address.clear();
  relay_address.clear();
  relay_id.reset();
  level = 255;
}

// Version, region, distance, level and the extra fields are left out, so two records that differ
// only in those compare equal.
bool peer_info::operator==(const peer_info& o) const {
  return id == o.id && user_name == o.user_name && address_type == o.address_type &&
         private_address == o.private_address && private_ports[0] == o.private_ports[0] &&
         private_ports[1] == o.private_ports[1] && public_address == o.public_address &&
         public_ports[0] == o.public_ports[0] && public_ports[1] == o.public_ports[1] && relay_id == o.relay_id &&
         relay_address == o.relay_address && relay_port == o.relay_port;
}

void peer_info::set_super_peer() { address_type = (address_type & ~bits::cone_bits) | bits::super_peer; }

// Drops the NAT findings first, so a peer once marked as behind a NAT does not keep a cone kind
// beside its public address. The port flags stay.
void peer_info::set_public_ip() { address_type = (address_type & ~nat_findings) | bits::public_ip; }

void peer_info::set_property(uint32_t property) {
  // Only upnp contradicts the NAT findings; other properties are added to whatever is already
  // there.
  if (property == bits::upnp) address_type &= ~nat_findings;
  address_type |= property;
}

void peer_info::set_nat() { address_type = (address_type & ~open_findings) | bits::nat; }

// Replaces the previous cone kind instead of adding to it. The mask on `cone` keeps stray bits
// from changing other findings.
void peer_info::set_nat_kind(uint32_t cone) {
  address_type = (address_type & ~bits::cone_bits) | (cone & bits::cone_bits);
}

// Clears the whole low half of the word, port flags and cone kind included, while bits from
// 0x10000 up, among them the flag form 0x1000000, are kept.
void peer_info::set_nat_block() { address_type = (address_type & ~0xFFFFu) | bits::nat_block; }

void peer_info::set_relay_by_tcp(bool on) {
  if (on)
    address_type |= address_type::relay_by_tcp;
  else
    address_type &= ~address_type::relay_by_tcp;
}

// A cone bit alone is not enough; one of the two NAT bits must be set as well.
bool peer_info::full_cone() const {
  return (address_type & (bits::nat | bits::upnp_nat)) && (address_type & bits::full_cone);
}

bool peer_info::reachable_by_tcp() const {
  if (server_peer()) return true;
  // The address must be one that others can reach before the port flag counts: a plain NAT with a
  // public tcp port flag but no full cone still gives false.
  if (!(public_ip() || upnp() || full_cone())) return false;
  return address_type & bits::public_tcp_port;
}

bool peer_info::reachable_by_udp() const {
  if (server_peer()) return true;
  if (!(public_ip() || upnp() || full_cone())) return false;
  return address_type & bits::public_udp_port;
}

bool peer_info::accepts_connections() const {
  if (server_peer()) return true;
  // Without the flag form the word is an enumeration, so it is compared as a whole; testing single
  // bits of it would give meaningless answers.
  if (!(address_type & bits::flag_form)) return address_type == bits::enum_direct || address_type == bits::enum_upnp;
  return (public_ip() || upnp() || full_cone()) && (address_type & (bits::public_tcp_port | bits::public_udp_port));
}

// Public ports are not looked at, so a record without them can still count as complete.
bool peer_info::address_incomplete() const {
  return private_address.empty() || private_ports[0] == 0 || private_ports[1] == 0 || public_address.empty();
}

std::string peer_info::verbose_text() const {
  std::string text;
  // The one-byte distances are promoted to int by to_string and so appear as numbers, not as
  // characters.
  text += "\tdistance:\t" + std::to_string(distance) + " : " + std::to_string(distance_extra) + "\n";
  text += "\tregion:  " + std::to_string(region) + " - " + std::to_string(sub_region & 0xFF) + "\n";
  text += "\tezo version: " + ipv4_to_string(version) + "\n";
  text += "\tuser:\t  " + user_name + "\n";
  text += "\taddress_type:    " + p2p_address_type_text(address_type) + "\n";
  text += "\tprivate address: " + address_line(private_address, private_ports[0], private_ports[1]) + "\n";
  text += "\tpublic  address: " + address_line(public_address, public_ports[0], public_ports[1]) + "\n";
  text += "\trelay   address: " + relay_id.to_string() + " : " + relay_address + " : " + std::to_string(relay_port) +
          "\n";
  text += "\tlevel:         : " + std::to_string(level) + "\n";
  return text;
}

std::string peer_info::line_text(bool with_addresses) const {
  // The texts are held in locals because format_string is given pointers into them, which must
  // stay valid during the call.
  const std::string identity = id.to_string();
  const std::string version_text = ipv4_to_string(version);
  const int sub = static_cast<int>(sub_region & 0xFF);
  if (!with_addresses)
    return qel::utils::format_string("%s : %3d :%3d : %5d - %2d : %9s", identity.c_str(), distance, distance_extra,
                                     region, sub, version_text.c_str());
  return qel::utils::format_string("%s : %3d :%3d : %5d - %2d : %9s : %9s : %9s ", identity.c_str(), distance,
                                   distance_extra, region, sub, version_text.c_str(), private_address.c_str(),
                                   public_address.c_str()) +
         relay_address;
}

}  // namespace varnel
