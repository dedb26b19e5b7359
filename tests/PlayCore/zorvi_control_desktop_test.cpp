// The front end driven over its local control servers while a generated clip
// plays: curl pauses it and sets its volume, requests that a web page could
// make get no answer and change nothing, a datagram gets the command list,
// and a second engine listens on another port.
#include "support/zorvi_control.h"
#include "support/zorvi_fixture.h"
#include "tests/platform/support/monitor_recorder.h"
#include "tests/platform/support/wav_analysis.h"
#include "tests/support/eventually.h"
#include "tests/support/run_command.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include <gtest/gtest.h>

#include <poll.h>

using namespace zorvi_test;
using namespace std::chrono_literals;

namespace {

using velor_test::eventually;

// The play position from "dump playctx" over HTTP; -1 before the play context exists.
double position(unsigned port) {
  const std::string out = curl(port, "/dump%20playctx").out;
  const size_t at = out.find("\tcmt ");
  return at == std::string::npos ? -1 : std::atof(out.c_str() + at + 5);
}

bool reaches(unsigned port, double seconds) {
  return eventually([&] { return position(port) >= seconds; });
}

// One datagram to 127.0.0.1:port and its answer (empty after the deadline).
std::string datagram_exchange(unsigned port, const std::string& text) {
  boost::asio::io_context io;
  boost::asio::ip::udp::socket socket(io, boost::asio::ip::udp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
  socket.send_to(boost::asio::buffer(text), boost::asio::ip::udp::endpoint(boost::asio::ip::address_v4::loopback(),
                                                                           static_cast<uint16_t>(port)));
  struct pollfd p = {socket.native_handle(), POLLIN, 0};
  if (poll(&p, 1, 10000) != 1) return "";
  std::string answer(65536, '\0');
  boost::asio::ip::udp::endpoint from;
  answer.resize(socket.receive_from(boost::asio::buffer(&answer[0], answer.size()), from));
  return answer;
}

class ZorviControl : public front_end_test {
 protected:
  static void quit(zorvi_run& run) {
    ASSERT_TRUE(run.send("quit\n"));
    EXPECT_EQ(run.wait_exit(60s), 0);
  }
};

TEST_F(ZorviControl, CurlPausesAndSetsTheVolumeAWebPageChangesNothing) {
  // Long enough to outlast the test's requests on a loaded machine (a curl
  // can take a second to start there); the quit ends it.
  const std::string path =
      clip("tone.m4a", "-f lavfi -i sine=frequency=1000:sample_rate=48000 -t 40 -c:a aac -metadata title=clipT");
  wav_test::monitor_recorder recorder(dir_ / "control.wav");
  ASSERT_TRUE(recorder.start());
  zorvi_run run({path}, env("pulse"));
  const unsigned port = ports_of(run).http;
  ASSERT_NE(0u, port);
  ASSERT_TRUE(reaches(port, 1.0));

  // Asked from a page (a fetch with its Origin, or a rebound name), the
  // server answers nothing and the play goes on.
  for (const char* header : {"Origin: http://example.com", "Host: evil.test"}) {
    const velor_test::command_result r = curl(port, "/pause", header);
    EXPECT_EQ(52, r.exit_code) << header;  // curl: empty reply from server
    EXPECT_EQ("", r.out) << header;
  }
  const double unpaused = position(port);
  EXPECT_TRUE(reaches(port, unpaused + 0.5)) << "a web page paused the play";

  EXPECT_NE(std::string::npos, curl(port, "/pause").out.find("ID_PAUSED"));
  const double held = position(port);
  const auto watch_until = std::chrono::steady_clock::now() + 1500ms;
  while (std::chrono::steady_clock::now() < watch_until) ASSERT_DOUBLE_EQ(position(port), held);
  curl(port, "/pause");
  ASSERT_TRUE(reaches(port, held + 1.0)) << "the play did not resume";

  EXPECT_EQ(0, curl(port, "/volume%2050%201").exit_code);
  const double halved_at = position(port);
  ASSERT_TRUE(reaches(port, halved_at + 1.5));
  quit(run);
  recorder.stop();

  wav_test::wav_data wav;
  ASSERT_TRUE(wav_test::read_wav(dir_ / "control.wav", wav));
  const wav_test::tone_report tone = wav_test::analyse_tone(wav, 0, 0.005);
  ASSERT_TRUE(tone.found) << "no sound reached the null sink";
  EXPECT_GE(tone.longest_gap, static_cast<size_t>(wav.rate * 13 / 10)) << "no silence while paused";
  const wav_test::tone_levels levels = wav_test::start_and_end_levels(wav, tone);
  ASSERT_GT(levels.start, 0.05);
  EXPECT_NEAR(levels.end / levels.start, 0.5, 0.05) << "full " << levels.start << " after volume 50: " << levels.end;
}

TEST_F(ZorviControl, DatagramsGetTheCommandListAndASecondEngineTakesAnotherPort) {
  const std::string path =
      clip("tone.m4a", "-f lavfi -i sine=frequency=1000:sample_rate=48000 -t 30 -c:a aac -metadata title=clipT");
  zorvi_run first({path}, env("null"));
  const control_ports one = ports_of(first);
  ASSERT_NE(0u, one.udp);
  const std::string help = datagram_exchange(one.udp, "help\n");
  EXPECT_EQ(0u, help.find("allowed commands:")) << help;
  for (const char* command : {"\npause\n", "\nvolume\n", "\nsubscribe\n"})
    EXPECT_NE(std::string::npos, help.find(command)) << command;

  // The first engine's port is busy: the second listens on another one
  // (the next free one up), and each answers on its own.
  zorvi_run second({path}, env("null"));
  const control_ports two = ports_of(second);
  ASSERT_NE(0u, two.http);
  EXPECT_NE(two.http, one.http);
  EXPECT_TRUE(reaches(two.http, 0.1));
  EXPECT_TRUE(reaches(one.http, 0.1));
  quit(second);
  quit(first);
}

}  // namespace
