#pragma once
// The program's configuration texts (service hosts and the like): read once,
// on first use, from a "key = value" file, each key overridable from the
// environment so that tests can point the services at loopback fakes.
#include <cstdint>
#include <string>

namespace qel {
namespace utils {

// The value of `key`: the environment variable VELOR_<KEY> (the key in upper
// case) when it is set and not empty, else the file's value, else `fallback`.
// The file is $VELOR_SERVICES_CONF, else <config folder>/velor/services.conf
// ($XDG_CONFIG_HOME, default ~/.config); a missing file is no error. In the
// file, blank lines and lines starting with '#' are skipped and blanks around
// keys and values are dropped.
std::string service_setting(const std::string& key, const std::string& fallback);

// The same lookup with the fallback from the one table of the maker's values
// (service hosts, keys, time-outs) in service_config.cpp; put new values
// there. Empty for a key the table lacks.
std::string service_value(const std::string& key);
// service_value read as a decimal integer; the table's value when it is not one.
int64_t service_number(const std::string& key);

}  // namespace utils
}  // namespace qel
