#include "platform/net/socket_owner.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace platform {

namespace {

// TCP_TIME_WAIT of the kernel's TCP states (netinet/tcp.h names it too).
constexpr uint8_t time_wait_state = 6;

void put_address(__be32 out[4], const socket_address& a) {
  std::memcpy(out, a.address.s6_addr, a.family == AF_INET ? 4 : 16);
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

socket_owner_lookup::~socket_owner_lookup() { close(); }

bool socket_owner_lookup::open() {
  if (fd < 0) fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  return fd >= 0;
}

void socket_owner_lookup::close() {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// One exact query: the socket that the addresses name, or -1.
long socket_owner_lookup::query_owner(int protocol, const socket_address& src, const socket_address& dst) {
  if (src.family != dst.family || !open()) return -1;
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST;
  message.header.nlmsg_seq = ++sequence;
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
  if (sendto(fd, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) !=
      static_cast<ssize_t>(sizeof message)) {
    close();
    return -1;
  }
  // The kernel answers an exact query with one datagram: the socket, or an
  // error when there is none.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd wait{fd, POLLIN, 0};
    if (left.count() < 0 || poll(&wait, 1, static_cast<int>(left.count())) != 1) break;
    alignas(nlmsghdr) char reply[8192];
    ssize_t n;
    do {
      n = recv(fd, reply, sizeof reply, 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) break;
    auto* h = reinterpret_cast<nlmsghdr*>(reply);
    if (!NLMSG_OK(h, static_cast<unsigned>(n))) break;
    if (h->nlmsg_seq != message.header.nlmsg_seq) continue;  // an answer to an earlier query
    if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY || h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
      return -1;  // an error or the end: nobody
    const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
    // A socket its program has closed is no one's any more: a time-wait
    // entry reports uid 0 (root's) for whoever closed it, and a closed
    // socket still on its way out has no inode.
    if (found->idiag_inode == 0 || found->idiag_state == time_wait_state) return -1;
    return found->idiag_uid;
  }
  // No answer in time: a fresh socket next time, so that a late one is not taken.
  close();
  return -1;
}

long socket_owner_lookup::tcp_socket_owner(const socket_address& local, const socket_address& remote) {
  // TCP names a socket by its own address first.
  return query_owner(IPPROTO_TCP, local, remote);
}

long socket_owner_lookup::udp_socket_owner(const socket_address& local, const socket_address& remote) {
  // UDP's lookup takes the datagram's view: from `remote` to the socket's
  // own address.
  return query_owner(IPPROTO_UDP, remote, local);
}

}  // namespace platform
