// The HTTP connection against curl on the same loopback download: a server
// thread sends a body of N MiB (1 GiB by default) with a Content-Length;
// `curl -o /dev/null` and the engine's connection (ranged-segment mode, the
// owner taking each piece) fetch it in turn, and the transfer rates and
// their ratio are printed (medians). Needs curl on the PATH.
// usage: http_download_bench [MiB] [rounds]   target: connection >= 0.8 x curl
#include "PlayCore/ffmpeg/net/http_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

// Answers every connection with the same reply until stopped.
class body_server {
 public:
  // One 1 MiB block is filled here and sent over and over, so memory use stays the same whatever
  // the body size.
  explicit body_server(uint64_t body_bytes) : body_bytes_(body_bytes), block_(1 << 20, 'v') {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port was left at zero, so bind picks a free one and getsockname writes it back into
    // address, where port_ is read from.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      std::perror("listen");
      std::exit(1);
    }
    port_ = ntohs(address.sin_port);
    // Started last, once the socket is listening and the members that serve() reads are set. A
    // client that connects before the first accept waits in the backlog.
    worker_ = std::thread([this] { serve(); });
  }
  // The shutdown makes the blocked accept4 fail, which ends serve(). The descriptor is closed only
  // after the join, so its number cannot be reused while the worker may still accept on it. A
  // reply in progress is finished, or fails, before the join returns.
  ~body_server() {
    ::shutdown(listener_, SHUT_RDWR);
    worker_.join();
    ::close(listener_);
  }
  uint16_t port() const { return port_; }

 private:
  // Connections are served one after another, and a failed accept ends the thread.
  void serve() {
    for (;;) {
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      char request[4096];
      std::string head;
      ssize_t n;
      // The request head may arrive in several reads, so it is gathered until its blank line. End
      // of stream or an error also ends the wait.
      while (head.find("\r\n\r\n") == std::string::npos && (n = ::recv(fd, request, sizeof request, 0)) > 0)
        head.append(request, static_cast<size_t>(n));
      const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: video/mp2t\r\nContent-Length: " +
                                std::to_string(body_bytes_) + "\r\n\r\n";
      // MSG_NOSIGNAL turns a client's early hang-up into a failed send; SIGPIPE would end the
      // whole benchmark.
      bool ok = ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(reply.size());
      for (uint64_t sent = 0; ok && sent < body_bytes_;) {
        // send may take less than it was offered, so the remainder is worked out anew each time:
        // with 3 MiB to send and 2.75 MiB gone, want is 0.25 MiB.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(block_.size(), body_bytes_ - sent));
        const ssize_t put = ::send(fd, block_.data(), want, MSG_NOSIGNAL);
        ok = put > 0;
        if (ok) sent += static_cast<uint64_t>(put);
      }
      ::close(fd);
    }
  }

  uint64_t body_bytes_;
  std::string block_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::thread worker_;
};

// Bytes per second of curl's transfer, as curl measures it.
double curl_rate(uint16_t port) {
  // The body goes to /dev/null, so the pipe carries only the speed figure. The noproxy option
  // keeps proxy settings in the environment from rerouting the loopback request.
  const std::string command = "curl -s -o /dev/null --noproxy '*' -w '%{speed_download}' http://127.0.0.1:" +
                              std::to_string(port) + "/clip";
  FILE* out = ::popen(command.c_str(), "r");
  double rate = 0;
  if (!out || std::fscanf(out, "%lf", &rate) != 1) rate = 0;
  if (out) ::pclose(out);
  return rate;
}

// Bytes per second of the connection, from start to the final callback.
double connection_rate(uint16_t port, uint64_t body_bytes) {
  boost::asio::io_context io;
  uint64_t got = 0;
  bool complete = false;
  auto on_connect = [](const boost::system::error_code&, std::shared_ptr<zorvi::http_connection>) {};
  // Pieces are counted and then cleared on each call, or the next call would count them again and
  // the body would pile up in memory.
  auto on_data = [&](const boost::system::error_code& ec, std::shared_ptr<zorvi::http_connection> conn) {
    for (const auto& piece : conn->parser()->body()) got += piece->size();
    conn->parser()->body().clear();
    if (!ec && conn->parser()->get_state() == 28) complete = true;  // finished
  };
  auto conn = std::make_shared<zorvi::http_connection>(io, false, on_connect, on_data,
                                                       std::make_shared<zorvi::http_response_parser>());
  zorvi::http_output request;
  zorvi::http_headers headers;
  zorvi::http_write_request(request, "GET", "/clip", "127.0.0.1", port, headers, false, nullptr);
  conn->enqueue(request);
  conn->set_connect_timeout(8);
  conn->set_idle_timeout(10);
  const auto start = clock_type::now();
  conn->start("127.0.0.1", port, boost::asio::ip::address());
  // Blocks until io has no work left, which keeps the locals captured by reference alive for the
  // callbacks. Connecting is part of the measured time.
  io.run();
  const double seconds = std::chrono::duration<double>(clock_type::now() - start).count();
  // A failed or short transfer counts as a rate of 0 in the median instead of being left out.
  if (!complete || got != body_bytes) {
    std::fprintf(stderr, "connection got %llu of %llu bytes\n", static_cast<unsigned long long>(got),
                 static_cast<unsigned long long>(body_bytes));
    return 0;
  }
  return got / seconds;
}

// Takes a copy, so the caller's order is kept. The list must not be empty; an even count gives the
// upper middle value, so {4, 1, 3, 2} gives 3.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  const uint64_t body_bytes = mib << 20;
  body_server server(body_bytes);
  std::vector<double> curl, ours;
  // The two clients alternate, so a slow spell of the machine tends to affect both.
  for (int i = 0; i < rounds; ++i) {
    curl.push_back(curl_rate(server.port()));
    ours.push_back(connection_rate(server.port(), body_bytes));
  }
  const double curl_median = median(curl);
  const double ours_median = median(ours);
  const double ratio = curl_median > 0 ? ours_median / curl_median : 0;
  std::printf("loopback download of %llu MiB, median of %d rounds\n", static_cast<unsigned long long>(mib), rounds);
  // Rates are in decimal megabytes though the size is in MiB: 1024 MiB in one second prints as
  // 1074 MB/s.
  std::printf("  curl -o /dev/null:  %8.0f MB/s\n", curl_median / 1e6);
  std::printf("  http_connection:    %8.0f MB/s\n", ours_median / 1e6);
  std::printf("  ratio %.2f (target 0.8: %s)\n", ratio, ratio >= 0.8 ? "met" : "MISSED");
  return 0;
}
