// What both control servers share: the module life cycle, the switch of the
// control channel, and the port they free when they stop.
#include "PlayCore/ffmpeg/console/http_command_sink.h"
#include "PlayCore/ffmpeg/console/udp_command_sink.h"

#include "tests/PlayCore/ffmpeg/console/support/control_fixture.h"
#include "tests/support/descriptors_taken.h"

#include <gtest/gtest.h>

namespace zorvi {
namespace {

namespace ip = boost::asio::ip;

// Whether another program could take the port now.
bool port_is_free(const http_command_sink&, uint16_t port) {
  boost::asio::io_context io;
  ip::tcp::acceptor probe(io, ip::tcp::v4());
  boost::system::error_code ec;
  probe.bind(ip::tcp::endpoint(ip::address_v4::loopback(), port), ec);
  return !ec;
}

bool port_is_free(const udp_command_sink&, uint16_t port) {
  boost::asio::io_context io;
  ip::udp::socket probe(io, ip::udp::v4());
  boost::system::error_code ec;
  probe.bind(ip::udp::endpoint(ip::address_v4::loopback(), port), ec);
  return !ec;
}

// Whether the server answers "help" from a program of this process's user.
bool answers(const http_command_sink&, uint16_t port) { return !velor_test::http_get(port, "/help").empty(); }

bool answers(const udp_command_sink&, uint16_t port) {
  velor_test::udp_client client;
  client.send(port, "help\n");
  return client.receive(500).has_value();
}

// The same, asked by a client made first, while the process has no
// descriptor to spare but the one an accepted connection takes.
bool answers_with_no_descriptor_to_spare(const http_command_sink&, uint16_t port) {
  boost::asio::io_context io;
  ip::tcp::socket client(io, ip::tcp::v4());
  velor_test::Descriptors_Taken taken(1);
  return !velor_test::http_exchange(
              client, port, "GET /help HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n")
              .empty();
}

bool answers_with_no_descriptor_to_spare(const udp_command_sink&, uint16_t port) {
  velor_test::udp_client client;
  velor_test::Descriptors_Taken taken;
  client.send(port, "help\n");
  return client.receive().has_value();
}

template <class Sink>
using ControlSinks = velor_test::sink_fixture<Sink>;
using sinks = ::testing::Types<http_command_sink, udp_command_sink>;
TYPED_TEST_SUITE(ControlSinks, sinks);

TYPED_TEST(ControlSinks, ClosedChannelOpensNothingAndStopFreesThePort) {
  auto& sink = this->sink;
  this->cfg().edbg = 0;
  EXPECT_EQ(0, sink.start());
  EXPECT_EQ(qel::common::Module::STARTED, sink.get_state());
  EXPECT_EQ(0, sink.port());
  EXPECT_EQ(0, sink.start());  // acts only from INITIALIZED
  sink.stop();
  sink.fini();
  EXPECT_EQ(qel::common::Module::FINISHED, sink.get_state());

  this->cfg().edbg = 1;
  ASSERT_EQ(0, sink.init());
  EXPECT_EQ(-1, sink.init());  // only from FINISHED
  ASSERT_EQ(0, sink.start());
  const uint16_t port = sink.port();
  ASSERT_NE(0, port);
  EXPECT_FALSE(port_is_free(sink, port));
  // Switched off meanwhile (the player's option list does that): stop still closes.
  this->cfg().edbg = 0;
  sink.stop();
  EXPECT_EQ(qel::common::Module::STOPPED, sink.get_state());
  EXPECT_EQ(0, sink.port());
  EXPECT_TRUE(port_is_free(sink, port));
}

// The peer's socket belongs to a user: only the engine's own is answered.
// (The test poses as the server of another user, whose peers this
// process's sockets are not.)
TYPED_TEST(ControlSinks, AnswerOnlyProgramsOfTheUserTheEngineRunsAs) {
  auto& sink = this->sink;
  ASSERT_EQ(0, sink.start());
  EXPECT_TRUE(answers(sink, sink.port()));
  sink.answered_user = geteuid() + 1;
  EXPECT_FALSE(answers(sink, sink.port()));
  sink.answered_user = geteuid();
  EXPECT_TRUE(answers(sink, sink.port()));
}

// Checking who asks takes no descriptor: a server that ran out of them
// still answers its user, and goes on once they are back.
TYPED_TEST(ControlSinks, AnswerWithNoDescriptorToSpare) {
  auto& sink = this->sink;
  ASSERT_EQ(0, sink.start());
  EXPECT_TRUE(answers(sink, sink.port()));
  EXPECT_TRUE(answers_with_no_descriptor_to_spare(sink, sink.port()));
  EXPECT_TRUE(answers(sink, sink.port()));
}

TYPED_TEST(ControlSinks, NoPoolNoPort) {
  auto& sink = this->sink;
  sink.pool = nullptr;
  EXPECT_EQ(-1, sink.start());
  EXPECT_EQ(qel::common::Module::STARTING, sink.get_state());
  this->cfg().command_port = 0;
  sink.stop();
  sink.fini();
  sink.pool = &this->pool;
  ASSERT_EQ(0, sink.init());
  EXPECT_EQ(-1, sink.start());
}

}  // namespace
}  // namespace zorvi
