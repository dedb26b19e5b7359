#include "platform/net/socket_owner.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

void put_address(__be32 out[4], const socket_address& a) {
  std::memcpy(out, a.address.s6_addr, a.family == AF_INET ? 4 : 16);
}

// One exact query: the socket that `id` names, or -1.
long query_owner(int protocol, const socket_address& src, const socket_address& dst) {
  if (src.family != dst.family) return -1;
  const int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (fd < 0) return -1;
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST;
  message.request.sdiag_family = static_cast<uint8_t>(src.family);
  message.request.sdiag_protocol = static_cast<uint8_t>(protocol);
  message.request.idiag_states = ~0u;
  message.request.id.idiag_sport = htons(src.port);
  message.request.id.idiag_dport = htons(dst.port);
  put_address(message.request.id.idiag_src, src);
  put_address(message.request.id.idiag_dst, dst);
  message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  long uid = -1;
  if (sendto(fd, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) ==
      static_cast<ssize_t>(sizeof message)) {
    alignas(nlmsghdr) char reply[8192];
    pollfd wait{fd, POLLIN, 0};
    ssize_t n = -1;
    if (poll(&wait, 1, 1000) == 1) {
      do {
        n = recv(fd, reply, sizeof reply, 0);
      } while (n < 0 && errno == EINTR);
    }
    for (auto* h = reinterpret_cast<nlmsghdr*>(reply); n > 0 && NLMSG_OK(h, static_cast<unsigned>(n));
         h = NLMSG_NEXT(h, n)) {
      if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY) break;  // an error or the end: nobody
      if (h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) break;
      uid = static_cast<const inet_diag_msg*>(NLMSG_DATA(h))->idiag_uid;
      break;
    }
  }
  close(fd);
  return uid;
}

}  // namespace

socket_address socket_address::ipv4(const in_addr& a, uint16_t port) {
  socket_address s;
  s.family = AF_INET;
  std::memcpy(s.address.s6_addr, &a.s_addr, 4);
  s.port = port;
  return s;
}

socket_address socket_address::ipv6(const in6_addr& a, uint16_t port) {
  socket_address s;
  s.family = AF_INET6;
  s.address = a;
  s.port = port;
  return s;
}

long tcp_socket_owner(const socket_address& local, const socket_address& remote) {
  // TCP names a socket by its own address first.
  return query_owner(IPPROTO_TCP, local, remote);
}

long udp_socket_owner(const socket_address& local, const socket_address& remote) {
  // UDP's lookup takes the datagram's view: from `remote` to the socket's
  // own address.
  return query_owner(IPPROTO_UDP, remote, local);
}

}  // namespace platform
