/*
 * Passes time stamps on to the shared local time formatter.
 */
#include "common/time_text.h"

#include "commons/time_text.h"

namespace p2p {

std::string time_to_string(int64_t seconds) { return qel::utils::local_time_text(seconds); }

}  // namespace p2p
