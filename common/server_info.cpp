/*
 * Formats server and source address records as text for people to read.
 */
#include "common/server_info.h"

#include "common/protocol_texts.h"
#include "commons/string_format.h"

namespace varnel {

std::string p2p_server_info::to_string() const {
  // The widths are minimums that line up columns across servers; a longer value widens its column
  // and is not cut. The domain is printed in hexadecimal.
  return qel::utils::format_string("%8s domain=%2x %15s:%2u:%2u", p2p_server_kinds_text(kinds).c_str(), domain,
                                   address.c_str(), ports[0], ports[1]) +
         qel::utils::format_string(" pub-peers=%7u pub-res=%7u addr=%7u,peer=%9u content=%9u", public_peers,
                                   public_resources, addresses, peers, contents);
}

std::string p2p_source_address::to_string() const {
  return "\trange :    " + std::to_string(start) + "-" + std::to_string(end) + "\n\tvalid :    " +
         std::to_string(valid ? 1 : 0) + "\n\turl   :\t" + url + "\n";
}

}  // namespace varnel
