// The UDP control server, driven by a real datagram socket.
#include "PlayCore/ffmpeg/console/udp_command_sink.h"

#include "tests/PlayCore/ffmpeg/console/support/control_fixture.h"

#include <gtest/gtest.h>

namespace zorvi {
namespace {

using velor_test::interpreter_output;
using velor_test::udp_client;

using UdpCommandSink = velor_test::sink_fixture<udp_command_sink>;

TEST_F(UdpCommandSink, AnswersTheFirstLineOfEachDatagramToItsSender) {
  ASSERT_EQ(0, sink.start());
  EXPECT_EQ(qel::common::Module::STARTED, sink.get_state());
  EXPECT_STREQ("udp_cmd_sink", sink.get_name());
  const uint16_t port = sink.port();
  ASSERT_GE(port, cfg().command_port);
  const std::string help = interpreter_output("help");
  ASSERT_NE(std::string::npos, help.find("subscribe"));

  const std::string unknown = command_render::unknown_command_text;
  udp_client client;
  for (const char* datagram : {"help\n", "help\r\n", "help"}) {
    client.send(port, datagram);
    EXPECT_EQ(help, client.receive()) << datagram;
  }
  // The subscribe command answers nothing and subscribes nobody.
  client.send(port, "subscribe 127.0.0.1:9\n");
  EXPECT_EQ("", client.receive());
  EXPECT_EQ(-1, sink.remove_subscriber(client.endpoint()));

  // A second line waits for the next datagram, whose own line waits behind it.
  client.send(port, "bogus\nhelp\n");
  EXPECT_EQ(unknown, client.receive());
  client.send(port, "bogus\n");
  EXPECT_EQ(help, client.receive());
  client.send(port, "help\n");
  EXPECT_EQ(unknown, client.receive());
  client.send(port, "\n");
  EXPECT_EQ(help, client.receive());
}

TEST_F(UdpCommandSink, OversizedDatagramsAreDroppedWithWhatWasLeftOver) {
  ASSERT_EQ(0, sink.start());
  const std::string unknown = command_render::unknown_command_text;
  udp_client client;
  client.send(sink.port(), "bogus\nhelp\n");
  EXPECT_EQ(unknown, client.receive());
  client.send(sink.port(), "help\n" + std::string(udp_command_sink::max_datagram, 'x'));
  // Nothing ran for it, and the left-over "help" went with it: the next
  // answer is for the next datagram's own line.
  client.send(sink.port(), "bogus\n");
  EXPECT_EQ(unknown, client.receive());
  // The longest datagram still runs.
  client.send(sink.port(), "help\n" + std::string(udp_command_sink::max_datagram - 5, 'x'));
  EXPECT_EQ(interpreter_output("help"), client.receive());
}

TEST_F(UdpCommandSink, LeftOverLinesAreCapped) {
  ASSERT_EQ(0, sink.start());
  const std::string unknown = command_render::unknown_command_text;
  const std::string help = interpreter_output("help");
  // Each datagram runs one line and leaves the rest: the pile grows until,
  // with the next datagram, it would pass the cap; then it is dropped and
  // that datagram's own first line runs.
  std::string datagram = "bogus\n";
  while (datagram.size() + 5 <= udp_command_sink::max_datagram) datagram += "help\n";
  udp_client client;
  client.send(sink.port(), datagram);
  ASSERT_EQ(unknown, client.receive());
  size_t pile = datagram.size() - 6;
  for (;;) {
    client.send(sink.port(), datagram);
    const std::optional<std::string> reply = client.receive();
    ASSERT_TRUE(reply);
    if (pile + datagram.size() > udp_command_sink::max_left_over) {
      EXPECT_EQ(unknown, *reply);
      break;
    }
    ASSERT_EQ(help, *reply) << pile;
    pile += datagram.size() - 5;
  }
}

TEST_F(UdpCommandSink, BusyPortIsSkippedAndSubscribersLearnThePortInUse) {
  // Another program holds the configured port (without sharing it).
  udp_client other;
  cfg().command_port = other.endpoint().port();
  udp_client subscriber;
  EXPECT_EQ(1, sink.add_subscriber(subscriber.endpoint()));
  EXPECT_EQ(0, sink.add_subscriber(subscriber.endpoint()));
  ASSERT_EQ(0, sink.start());
  EXPECT_GT(sink.port(), cfg().command_port);
  EXPECT_EQ("127.0.0.1:" + std::to_string(sink.port()), subscriber.receive());

  auto data = std::make_shared<buffer>();
  std::ostream(data.get()) << "news";
  sink.broadcast(data);
  EXPECT_EQ("news", subscriber.receive());
  EXPECT_EQ(0, sink.remove_subscriber(subscriber.endpoint()));
  EXPECT_EQ(-1, sink.remove_subscriber(subscriber.endpoint()));
}

}  // namespace
}  // namespace zorvi
