#pragma once
// The class of connection the local peer tries with a remote one.
#include "common/peer_info.h"

namespace varnel {

// 32: same public network (equal public addresses, the remote one public) or
// a neighbour (distance 1). Otherwise 33 + 3 × t(local) + t(remote), where t is
// 0 reachable by TCP, 1 by UDP, 2 neither; a peer reachable both ways counts
// by TCP unless `prefer_udp`. A peer whose address type is unknown counts as
// neither, and when the other side is neither too the result is 0.
int p2p_connect_class(const peer_info& local, const peer_info& remote, bool prefer_udp);

}  // namespace varnel
