#pragma once
// Who is at the other end of a loopback connection or datagram: the user
// that owns the peer's socket. The kernel tells it for one socket named by
// its addresses (sock_diag, the interface behind "ss -e"), without listing
// the others.
#include <netinet/in.h>
#include <sys/types.h>

#include <cstdint>

namespace platform {

// A socket address: IPv4 (family AF_INET) or IPv6.
struct socket_address {
  int family = AF_INET;
  in6_addr address{};  // an IPv4 address in its first four bytes
  uint16_t port = 0;
  static socket_address ipv4(const in_addr& a, uint16_t port);
  static socket_address ipv6(const in6_addr& a, uint16_t port);
};

// Asks over one sock_diag socket that it keeps open: once open, a lookup
// takes no descriptor, so a server that ran out of them can still check the
// peer of a connection it accepted. Used by one thread at a time.
class socket_owner_lookup {
 public:
  socket_owner_lookup() = default;
  ~socket_owner_lookup();
  socket_owner_lookup(const socket_owner_lookup&) = delete;
  socket_owner_lookup& operator=(const socket_owner_lookup&) = delete;

  // Opens the socket unless it is open: false (errno set) when it cannot be.
  // A lookup opens it too; opening early keeps a descriptor for it.
  bool open();
  void close();

  // The uid of the TCP socket whose own address is `local` and whose peer is
  // `remote`, or -1 when there is none, the kernel does not tell, or its
  // program has closed it already (its owner can no longer be known).
  long tcp_socket_owner(const socket_address& local, const socket_address& remote);
  // The uid of the UDP socket that receives what `remote` sends to `local`
  // (the sender's socket for a datagram that came from local), or -1.
  long udp_socket_owner(const socket_address& local, const socket_address& remote);

 private:
  long query_owner(int protocol, const socket_address& src, const socket_address& dst);

  int fd = -1;
  uint32_t sequence = 0;
};

}  // namespace platform
