#pragma once
// The control servers answer only programs of the user the engine runs as:
// the peer's socket must belong to that user (platform/net/socket_owner.h).
#include "platform/net/socket_owner.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>

#include <sys/types.h>

namespace zorvi {

// The TCP peer at the far end of `socket` is a socket of `uid`.
bool peer_belongs_to(platform::socket_owner_lookup& lookup, const boost::asio::ip::tcp::socket& socket, uid_t uid);
// The UDP socket that sent `from` a datagram to `to` (ours) is one of `uid`.
bool sender_belongs_to(platform::socket_owner_lookup& lookup, const boost::asio::ip::udp::endpoint& from,
                       const boost::asio::ip::udp::endpoint& to, uid_t uid);

}  // namespace zorvi
