/*
 * Tells whether the socket at the other end of a TCP connection, or the one that sent a UDP
 * datagram, belongs to a given user. Both checks turn the Asio endpoints into platform addresses
 * and compare the owner found by the lookup with the uid.
 */
#include "PlayCore/ffmpeg/net/peer_check.h"

#include <cstring>

namespace zorvi {

namespace {

// The address bytes are copied as they are, already in network order, while the port stays in host
// order.
platform::socket_address table_address(const boost::asio::ip::address& a, uint16_t port) {
  if (a.is_v4()) {
    in_addr v4{};
    const auto bytes = a.to_v4().to_bytes();
    std::memcpy(&v4.s_addr, bytes.data(), bytes.size());
    return platform::socket_address::ipv4(v4, port);
  }
  in6_addr v6{};
  const auto bytes = a.to_v6().to_bytes();
  std::memcpy(v6.s6_addr, bytes.data(), bytes.size());
  return platform::socket_address::ipv6(v6, port);
}

}  // namespace

bool peer_belongs_to(platform::socket_owner_lookup& lookup, const boost::asio::ip::tcp::socket& socket, uid_t uid) {
  boost::system::error_code ec;
  const auto here = socket.local_endpoint(ec);
  if (ec) return false;
  const auto there = socket.remote_endpoint(ec);
  if (ec) return false;
  // The peer's socket is the one whose own address is our remote one.
  const long owner = lookup.tcp_socket_owner(table_address(there.address(), there.port()),
                                             table_address(here.address(), here.port()));
  // The sign is tested before the cast: uid_t is unsigned, so -1 would become a large number that
  // could equal a uid.
  return owner >= 0 && static_cast<uid_t>(owner) == uid;
}

bool sender_belongs_to(platform::socket_owner_lookup& lookup, const boost::asio::ip::udp::endpoint& from,
                       const boost::asio::ip::udp::endpoint& to, uid_t uid) {
  const long owner =
      lookup.udp_socket_owner(table_address(from.address(), from.port()), table_address(to.address(), to.port()));
  return owner >= 0 && static_cast<uid_t>(owner) == uid;
}

}  // namespace zorvi
