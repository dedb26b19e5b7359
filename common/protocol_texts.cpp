/*
 * Turns flag words and enumeration values into the texts of status dumps. Most functions hand a
 * word and their table to flags_text, which joins the pieces of all matching rows. Urgency and NAT
 * detail use the same row type but stop at the first match, so there the row order is a priority.
 * The address type has its own function, because its word is either an enumeration or a set of
 * flags.
 */
#include "common/protocol_texts.h"

#include "common/address_type.h"

namespace varnel {

namespace {

struct flag_text {
  uint32_t bits;
  const char* text;
};

// The table is taken by reference to an array, so its length N is deduced and a new row needs no
// count to be updated. Bits without a row leave no trace in the text.
template <size_t N>
std::string flags_text(uint32_t word, const flag_text (&table)[N]) {
  std::string text;
  for (const flag_text& row : table)
    if (word & row.bits) text += row.text;
  return text;
}

// Rows are printed in table order: 0x24 gives "|REQUEST_SOURCE||REQUEST_DATA|" although 0x4 is the
// lower bit. Moving a row changes the dump.
const flag_text message_flags[] = {
    {0x1, "|HAVING_BITMAP|"},
    {0x2, "|REQUEST_BITMAP|"},
    {0x20, "|REQUEST_SOURCE|"},
    {0x4, "|REQUEST_DATA|"},
    {0x8, "|CANCEL_REQUEST|"},
    {0x10, "|REFUSE_REQUEST|"},
    {0x10000, "|PUBLISH_PARTNER_INFO|"},
    {0x20000, "|PUBLISH_RESOURCE_BITMAP|"},
    {0x40000, "|PUBLISH_RESOURCE_SIGNATURE|"},
    {0x80000, "|PUBLISH_RESOURCE_LIST|"},
    // A resource-list request is always made in batch mode.
    {0x100000, "|REQUEST_RESOURCE_LIST||BATCH_MODE|"},
};

// The number in brackets repeats the bit in decimal and must be kept in step with it. The blanks
// after some entries are part of the output.
const flag_text connect_methods[] = {
    {0x1, "|tcp_public(1) "},
    {0x2, "|tcp_private(2)"},
    {0x4, "|rev_tcp_pub(4)"},
    {0x8, "|rev_tcp_pri(8)"},
    {0x10, "|tcp_bridge(16)"},
    {0x20, "|utcp_public(32) "},
    {0x40, "|utcp_private(64)"},
    {0x80, "|rev_utcp_pub(128)"},
    {0x100, "|rev_utcp_pri(256)"},
    {0x200, "|utcp_with_punch(512)"},
    {0x400, "|rev_utcp_with_punch(1024)"},
};

// Two rows stand out of bit order, so 0x30000 prints RESOURCE_MEDIA_HEADER before RESOURCE_SIZE.
const flag_text resource_events[] = {
    {0x1, "|RESOURCE_HAVE|"},
    {0x2, "|RESOURCE_INTERESTED|"},
    {0x4, "|RESOURCE_REMOVE|"},
    {0x8, "|RESOURCE_HAVE_RESET|"},
    {0x10, "|PARTNER_INFO_ADD|"},
    {0x20, "|PARTNER_INFO_UPDATE|"},
    {0x40, "|PARTNER_TRAIT|"},
    {0x80, "|REFUSED|"},
    {0x100, "|SERVED|"},
    {0x200, "|CONNECTION_ESTABED|"},
    {0x400, "|CONNECTION_ESTAB_FAILED|"},
    {0x800, "|CONNECTION_CLOSED|"},
    {0x1000, "|SESSION_ESTATBED|"},
    {0x2000, "|SESSION_ESTATB_FAILED|"},
    {0x4000, "|SESSION_CLOSED|"},
    {0x8000, "|NEIGHBOR_FOUND|"},
    {0x20000, "|RESOURCE_MEDIA_HEADER|"},
    {0x10000, "|RESOURCE_SIZE|"},
    {0x40000, "|RESOURCE_SIGNATURE|"},
    {0x80000, "|RESOURCE_LOAD_MEDIA_HEADER|"},
};

const flag_text overlays[] = {
    {0x1, "|OVERLAY_KAD|"},
    {0x2, "|OVERLAY_ED2K|"},
    {0x4, "|OVERLAY_VARNEL_SERVER|"},
    {0x8, "|OVERLAY_VARNEL|"},
    {0x10, "|OVERLAY_VARNEL_NEIGHBOR|"},
    {0x20, "|OVERLAY_LOCAL_RESOURCE|"},
    {0x40, "|OVERLAY_CDN|"},
};

// Unlike the tables above, these texts have a bar only at the end, so 0x3 gives
// "SUPER_RELAY|NORMAL_RELAY|".
const flag_text peer_roles[] = {
    {0x1, "SUPER_RELAY|"},
    {0x2, "NORMAL_RELAY|"},
    {0x4, "NORMAL_PEER|"},
};

// The index kind comes before the authentication bit: 0x3 gives "INDEX|AUTH|".
const flag_text server_kinds[] = {
    {0x2, "INDEX|"}, {0x4, "CHANNEL|"}, {0x1, "AUTH|"}, {0x8, "STAT|"}, {0x10, "DIGGER|"},
};

// ", public tcp port" and ", public udp port" as detected, or the firewall
// when neither is.
std::string port_suffixes(uint32_t type) {
  using namespace address_type;
  std::string text;
  // The two port tests are independent, so a peer with both flags gets both suffixes.
  if (type & public_tcp_port) text += ", public tcp port";
  if (type & public_udp_port) text += ", public udp port";
  if (!(type & (public_tcp_port | public_udp_port))) text += ", behind firewall";
  return text;
}

// The first NAT detail that was found, in the order the detection reports them.
const char* nat_detail(uint32_t type) {
  // Cone kinds come first and hide the rest: 0x11 gives only ", full cone", and the public tcp
  // port shows only when no cone kind or block was found.
  static const flag_text details[] = {
      {0x10, ", full cone"},   {0x20, ", addr cone"},        {0x40, ", port cone"},
      {0x80, ", symmetric"},   {0x2000, ", nat_block"},      {0x1, ", public tcp port"},
      {0x2, ", public udp port"},
  };
  for (const flag_text& row : details)
    if (type & row.bits) return row.text;
  return ", net_detecting...";
}

}  // namespace

const char* p2p_urgency_text(uint32_t urgency) {
  static const flag_text levels[] = {
      {0x4000, "HIGH-URGENT"}, {0x2000, "NORM-URGENT"}, {0x1000, "P2P-URGENT "},
      {0x100, "NORMAL     "},  {0x10, "LOW        "},   {0x4, "LOWER      "},
  };
  // The rows go from most to least urgent, so 0x1100 gives "P2P-URGENT " and its 0x100 bit is
  // ignored.
  for (const flag_text& row : levels)
    if (urgency & row.bits) return row.text;
  return "UNKNOWN\t";
}

std::string p2p_message_flags_text(uint32_t flags) { return flags_text(flags, message_flags); }

const char* p2p_service_state_text(uint32_t state) {
  static const char* const names[] = {"UNKNOWN", "IDLE",     "STARTED", "SERVING",
                                      "STOPPING", "STOPPED", "WAITING", "FAILURE"};
  // The bound is checked before the table is indexed; states from 8 on take the fallback.
  return state < sizeof names / sizeof names[0] ? names[state] : "INVALID VALUE";
}

std::string p2p_address_type_text(uint32_t type) {
  using namespace address_type;
  // The flag form bit decides how the word is read, so it has to be tested before anything else.
  if (!(type & flag_form)) {
    static const char* const names[] = {"unknown",  "public",   "firewall", "direct",   "upnp",
                                        "upnp_udp", "upnp_tcp", "upnp_both"};
    if (type < sizeof names / sizeof names[0]) return names[type];
    // Values 0 to 7 were answered from the table, which leaves 8 to 12 for "NAT"; 13 and above are
    // invalid.
    return type <= 12 ? "NAT" : "INVALID";
  }
  std::string text;
  // The first matching kind wins, so a super peer with a public address prints only "super peer".
  // A public address with neither port flag prints "public ip, behind firewall".
  if (type & super_peer) {
    text = "super peer";
  } else if (type & public_ip) {
    text = "public ip" + port_suffixes(type);
  } else if (type & upnp) {
    text = "upnp" + port_suffixes(type);
  } else if (type & nat) {
    text = "NAT";
    if (type & upnp_nat) text += ", upnp nat";
    text += nat_detail(type);
  } else {
    text = "NOT AVAILABLE.";
  }
  // Outside the chain, so the relay note can follow whichever kind was chosen.
  if (type & relay_by_tcp) text += " (connect relay by tcp)";
  return text;
}

std::string p2p_connect_methods_text(uint32_t methods) {
  // "NULL" stands for a zero word only; a word holding nothing but bits without a row gives an
  // empty text.
  return methods ? flags_text(methods, connect_methods) : "NULL";
}

std::string p2p_resource_events_text(uint32_t events) { return flags_text(events, resource_events); }

std::string p2p_overlays_text(uint32_t overlays_word) { return flags_text(overlays_word, overlays); }

std::string p2p_peer_roles_text(uint32_t roles) { return flags_text(roles, peer_roles); }

std::string p2p_server_kinds_text(uint32_t kinds) { return flags_text(kinds, server_kinds); }

}  // namespace varnel
