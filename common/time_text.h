#pragma once
// Local date and time text of a time stamp.
#include <cstdint>
#include <string>

namespace p2p {

// Seconds since 1970 as local "YYYY-MM-DD hh:mm:ss"; empty when the local time
// cannot be formed.
std::string time_to_string(int64_t seconds);

}  // namespace p2p
