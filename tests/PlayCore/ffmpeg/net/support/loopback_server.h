#pragma once
// A scripted HTTP peer on 127.0.0.1 for connection tests: it accepts one
// connection at a time, reads the request head and hands the socket to the
// test's script, which answers (or stalls, or cuts) as the case needs.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velor_test {

// A listening socket on 127.0.0.1 with a free port.
inline int listen_loopback(int backlog, uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, backlog) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

inline bool send_all(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Reads until the empty line that ends a request head (or the peer stops).
inline std::string read_head(int fd) {
  std::string head;
  char c;
  while (head.find("\r\n\r\n") == std::string::npos && ::recv(fd, &c, 1, 0) == 1) head += c;
  return head;
}

class loopback_server {
 public:
  using script = std::function<void(int fd, const std::string& request_head)>;

  explicit loopback_server(script answer) : answer_(std::move(answer)) {
    listener_ = listen_loopback(16, port_);
    worker_ = std::thread([this] { serve(); });
  }
  ~loopback_server() {
    ::shutdown(listener_, SHUT_RDWR);  // wakes the blocked accept
    worker_.join();
    ::close(listener_);
  }
  loopback_server(const loopback_server&) = delete;
  loopback_server& operator=(const loopback_server&) = delete;

  uint16_t port() const { return port_; }
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> hold(lock_);
    return requests_;
  }

 private:
  void serve() {
    for (;;) {
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR) continue;
        return;
      }
      timeval limit{10, 0};  // a script never blocks the test for ever
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      const std::string head = read_head(fd);
      {
        std::lock_guard<std::mutex> hold(lock_);
        requests_.push_back(head);
      }
      answer_(fd, head);
      ::close(fd);
    }
  }

  script answer_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::mutex lock_;
  std::vector<std::string> requests_;
  std::thread worker_;
};

}  // namespace velor_test
