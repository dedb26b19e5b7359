#pragma once
// The program's configuration texts (service hosts and the like): read once,
// on first use, from a "key = value" file, each key overridable from the
// environment so that tests can point the services at loopback fakes.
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

}  // namespace utils
}  // namespace qel
