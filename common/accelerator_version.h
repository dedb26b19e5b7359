#pragma once
// Text forms of the accelerator's four-part versions and IPv4 addresses.
#include <cstdint>
#include <string>

namespace varnel {

// "%d.%d.%d.%d" of four numbers (a version or an address).
std::string ipv4_to_string(uint16_t a, uint16_t b, uint16_t c, uint16_t d);
std::string ipv4_to_string(const uint16_t parts[4]);

// Fills out from the first form that matches: "1.2.3.4", "Peer 1.2.3.4
// (build: x)", "Name 1,2,3,4", "1.2.3" (the fourth part is kept). Returns 0,
// or -1 with out unchanged when no form matches. Also reads IPv4 texts.
int parse_accelerator_version(uint16_t out[4], const char* text);

}  // namespace varnel
