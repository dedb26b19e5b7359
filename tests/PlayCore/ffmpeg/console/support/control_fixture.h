#pragma once
// What the control-server tests share: an I/O-service pool of one thread for
// the server, the command interpreter with its table filled, a control port
// of the test's choosing, and a client socket that waits for its answer
// against a deadline.
#include "PlayCore/ffmpeg/console/command_render.h"
#include "PlayCore/ffmpeg/core/config.h"
#include "commons/iosm.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/write.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace velor_test {

class control_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, pool.init(1, 0, 1, "control_test"));
    ASSERT_EQ(0, pool.start());
    zorvi::command_render::instance()->start();
    saved_port = cfg().command_port;
    saved_edbg = cfg().edbg;
    cfg().edbg = 1;
    // A port of this process's own, so that parallel runs rarely meet, and
    // below the range the kernel hands out to unbound sockets: another test's
    // "closed" port (bound to port 0, then closed) is never this server's.
    cfg().command_port = static_cast<uint16_t>(10000 + getpid() % 20000);
  }
  void TearDown() override {
    cfg().command_port = saved_port;
    cfg().edbg = saved_edbg;
    pool.stop(zvcommon::iosm::stop_join);
  }

  static zorvi::config& cfg() { return *zorvi::config::instance(); }

  zvcommon::iosm pool;
  uint16_t saved_port = 0;
  int saved_edbg = 0;
};

// One of the control servers, on the fixture's pool; the process-wide one,
// as the interpreter keeps the commands a server adds for good.
template <class Sink>
class sink_fixture : public control_fixture {
 protected:
  void SetUp() override {
    control_fixture::SetUp();
    sink.pool = &pool;
    ASSERT_EQ(0, sink.init());
  }
  void TearDown() override {
    sink.stop();
    sink.fini();
    control_fixture::TearDown();
  }
  Sink& sink = *Sink::instance();
};

// A datagram client on 127.0.0.1.
class udp_client {
 public:
  udp_client() : socket(io, boost::asio::ip::udp::endpoint(boost::asio::ip::address_v4::loopback(), 0)) {}

  void send(uint16_t port, const std::string& bytes) {
    socket.send_to(boost::asio::buffer(bytes),
                   boost::asio::ip::udp::endpoint(boost::asio::ip::address_v4::loopback(), port));
  }
  // The next datagram, or nothing after the deadline.
  std::optional<std::string> receive(int deadline_ms = 10000) {
    struct pollfd p = {socket.native_handle(), POLLIN, 0};
    if (poll(&p, 1, deadline_ms) != 1) return std::nullopt;
    std::string bytes(65536, '\0');
    boost::asio::ip::udp::endpoint from;
    bytes.resize(socket.receive_from(boost::asio::buffer(&bytes[0], bytes.size()), from));
    return bytes;
  }
  boost::asio::ip::udp::endpoint endpoint() const { return socket.local_endpoint(); }

 private:
  boost::asio::io_context io;
  boost::asio::ip::udp::socket socket;
};

// Sends a raw request from `socket` (not yet connected) to 127.0.0.1:port and
// reads until the server closes: the whole answer, empty when it closed
// without one.
inline std::string http_exchange(boost::asio::ip::tcp::socket& socket, uint16_t port, const std::string& request) {
  boost::system::error_code ec;
  socket.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), port), ec);
  if (ec) return "connect failed: " + ec.message();
  boost::asio::write(socket, boost::asio::buffer(request), ec);
  std::string answer;
  char bytes[4096];
  for (;;) {
    // The server answers or closes at once: a wait this long is a hang.
    struct pollfd p = {socket.native_handle(), POLLIN, 0};
    if (poll(&p, 1, 10000) != 1) return answer + "<no close>";
    const size_t n = socket.read_some(boost::asio::buffer(bytes), ec);
    if (ec) break;
    answer.append(bytes, n);
  }
  return answer;
}

inline std::string http_exchange(uint16_t port, const std::string& request) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io);
  return http_exchange(socket, port, request);
}

inline std::string http_get(uint16_t port, const std::string& path, const std::string& headers = "") {
  return http_exchange(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" +
                                 headers + "\r\n");
}

// The interpreter's answer to a command line, as the servers send it.
inline std::string interpreter_output(const std::string& line) {
  std::ostringstream out;
  zorvi::command_render::instance()->execute(line, out);
  return out.str();
}

}  // namespace velor_test
