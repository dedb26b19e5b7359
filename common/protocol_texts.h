#pragma once
// Text forms of the accelerator protocol's flag sets and enumerations, as its
// status dumps print them. A flag set's text is one piece per set bit, in the
// order of the function's own table (not in bit order).
#include <cstdint>
#include <string>

namespace varnel {

// Request urgency: only the first matching bit counts, tested from the most
// urgent down; "UNKNOWN\t" when none matches.
const char* p2p_urgency_text(uint32_t urgency);
// What a message carries or asks for.
std::string p2p_message_flags_text(uint32_t flags);
// 0 "UNKNOWN" to 7 "FAILURE"; "INVALID VALUE" for any other value.
const char* p2p_service_state_text(uint32_t state);
// A peer's address type: an enumeration, or detected properties as bits
// when bit 0x1000000 is set.
std::string p2p_address_type_text(uint32_t type);
// How two peers may connect; "NULL" for none.
std::string p2p_connect_methods_text(uint32_t methods);
std::string p2p_resource_events_text(uint32_t events);
// The overlays a resource or peer was found through.
std::string p2p_overlays_text(uint32_t overlays);
std::string p2p_peer_roles_text(uint32_t roles);
std::string p2p_server_kinds_text(uint32_t kinds);

}  // namespace varnel
