/*
 * Sorts a pair of peers into a connection class: 32 when they share a public address or are at
 * distance 1, 0 when too little is known, otherwise a number for the pair of transports.
 */
#include "common/connect_class.h"

#include "commons/system_helpers.h"

namespace varnel {

namespace {

enum transport { by_tcp = 0, by_udp = 1, by_neither = 2 };

transport transport_of(const peer_info& peer, bool prefer_udp) {
  if (!peer.type_known()) return by_neither;
  const bool tcp = peer.reachable_by_tcp(), udp = peer.reachable_by_udp();
  if (tcp && udp) return prefer_udp ? by_udp : by_tcp;
  return tcp ? by_tcp : udp ? by_udp : by_neither;
}

}  // namespace

int p2p_connect_class(const peer_info& local, const peer_info& remote, bool prefer_udp) {
  if ((local.public_address == remote.public_address && qel::utils::is_public(remote.public_address)) ||
      remote.distance == 1)
    return 32;
  const transport l = transport_of(local, prefer_udp), r = transport_of(remote, prefer_udp);
  // One unknown type is not enough for 0: neither side may have a transport.
  if ((!local.type_known() || !remote.type_known()) && l == by_neither && r == by_neither) return 0;
  // l and r run from 0 to 2, giving 33 to 41: local by UDP and remote by TCP is 33 + 3 + 0 = 36.
  return 33 + 3 * l + r;
}

}  // namespace varnel
