#pragma once
// What the control-server tests share: an I/O-service pool of one thread for
// the server, the command interpreter with its table filled, a control port
// of the test's choosing, and a client socket that waits for its answer
// against a deadline.
#include "PlayCore/ffmpeg/console/command_render.h"
#include "PlayCore/ffmpeg/core/config.h"
#include "commons/iosm.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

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
    // A port of this process's own, so that parallel runs rarely meet.
    cfg().command_port = static_cast<uint16_t>(30000 + getpid() % 20000);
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

// The interpreter's answer to a command line, as the servers send it.
inline std::string interpreter_output(const std::string& line) {
  std::ostringstream out;
  zorvi::command_render::instance()->execute(line, out);
  return out.str();
}

}  // namespace velor_test
