#pragma once
#include <string>

namespace zorvi {

// This machine's adapter address as twelve lowercase hexadecimal digits
// (twelve zeros without one), for the play-list request; found once per
// process.
std::string local_mac_text();

}  // namespace zorvi
