#pragma once
// The maker's values: service hosts, keys, fixed identifiers and the network
// time-outs of the services. Every value has a built-in default in the table
// of maker_config.cpp (add new ones there). The file named by $VELOR_CONFIG,
// else "velor.conf" beside the executable, may set any of them, one
// "name = value" per line, '#' starting a comment; it is read once, during
// static initialisation. The environment variable VELOR_<NAME in capitals>
// (e.g. VELOR_STATISTICS_HOST) overrides both, and is read at each lookup so
// that tests can point the program at their loopback fakes.
#include <cstdint>
#include <map>
#include <string>

namespace qel {
namespace utils {

// The value of a name from the table; empty for a name the table lacks.
std::string maker_value(const std::string& name);
// The value read as a decimal integer; the built-in default when it is not one.
int64_t maker_number(const std::string& name);

// The names and values a configuration file's text sets (names the table
// lacks are left out; a later line wins).
std::map<std::string, std::string> parse_maker_config(const std::string& text);

}  // namespace utils
}  // namespace qel
