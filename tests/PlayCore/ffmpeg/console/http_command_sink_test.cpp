// The HTTP control server, driven over real loopback connections.
#include "PlayCore/ffmpeg/console/http_command_sink.h"

#include "tests/PlayCore/ffmpeg/console/support/control_fixture.h"
#include "tests/support/eventually.h"

#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>

namespace zorvi {
namespace {

using velor_test::http_exchange;
using velor_test::http_get;
using velor_test::interpreter_output;

// A command that writes back the tokens it was given and counts its runs.
std::atomic<int> probe_runs{0};
int probe(std::vector<std::string>& tokens, std::ostringstream& out) {
  ++probe_runs;
  for (const std::string& t : tokens) out << "[" << t << "]";
  return 0;
}

std::string reply_for(const std::string& body, const std::string& status_line = "HTTP/1.0 200 OK") {
  return status_line + "\r\nConnection: close\r\nContent-Type: text/plain\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

class HttpCommandSink : public velor_test::sink_fixture<http_command_sink> {
 protected:
  void SetUp() override {
    sink_fixture::SetUp();
    command_render::instance()->register_command("probe", probe);
  }
};

TEST_F(HttpCommandSink, RunsThePathAsACommandLineAndAnswersItsOutput) {
  ASSERT_EQ(0, sink.start());
  EXPECT_EQ(qel::common::Module::STARTED, sink.get_state());
  EXPECT_STREQ("http_cmd_sink", sink.get_name());
  const uint16_t port = sink.port();
  ASSERT_GE(port, cfg().command_port);

  EXPECT_EQ(reply_for(interpreter_output("help")), http_get(port, "/help"));
  EXPECT_EQ(reply_for("[probe][100]"), http_get(port, "/probe%20100"));
  EXPECT_EQ(reply_for("[probe][50][1]"), http_get(port, "/probe+50%091"));
  EXPECT_EQ(reply_for(command_render::unknown_command_text), http_get(port, "/no-such-command"));
  EXPECT_EQ(reply_for("", "HTTP/1.0 404 Not Found"), http_get(port, "/favicon.ico"));
}

TEST_F(HttpCommandSink, AnswersNothingToWhatIsNotALocalGet) {
  ASSERT_EQ(0, sink.start());
  const std::string port = std::to_string(sink.port());
  const std::string run = "[probe]";
  struct row {
    const char* what;
    std::string request;
    bool answered;
  } rows[] = {
      {"curl", "GET /probe HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nUser-Agent: curl/7.88\r\n\r\n", true},
      {"by name", "GET /probe HTTP/1.1\r\nHost: localhost:" + port + "\r\n\r\n", true},
      {"no Host", "GET /probe HTTP/1.0\r\n\r\n", true},
      {"typed in the address bar", "GET /probe HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nSec-Fetch-Site: none\r\n\r\n",
       true},
      {"POST", "POST /probe HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nContent-Length: 0\r\n\r\n", false},
      {"a page's fetch", "GET /probe HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nOrigin: http://example.com\r\n\r\n",
       false},
      {"lower-case origin", "GET /probe HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\norigin: null\r\n\r\n", false},
      {"a page's link", "GET /probe HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nSec-Fetch-Site: cross-site\r\n\r\n",
       false},
      {"DNS rebinding", "GET /probe HTTP/1.1\r\nHost: evil.test:" + port + "\r\n\r\n", false},
      {"another port", "GET /probe HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", false},
      {"a second Host", "GET /probe HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nhost: evil.test\r\n\r\n", false},
      {"its own page's link", "GET /probe HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nReferer: http://127.0.0.1:" +
       port + "/help\r\n\r\n", true},
      {"an old browser's image of a foreign page", "GET /probe HTTP/1.1\r\nHost: 127.0.0.1:" + port +
       "\r\nReferer: http://evil.test/page.html\r\n\r\n", false},
      {"a foreign page named like this server", "GET /probe HTTP/1.1\r\nHost: 127.0.0.1:" + port +
       "\r\nreferer: http://127.0.0.1:" + port + ".evil.test/\r\n\r\n", false},
      {"malformed", "GET /probe HTTP/x\r\n\r\n", false},
      // A browser that tells nothing of the page it runs (no referrer, no
      // fetch metadata): answered only for an address typed in it.
      {"a browser's image naming no page", "GET /probe HTTP/1.1\r\nHost: 127.0.0.1:" + port +
       "\r\nUser-Agent: Mozilla/5.0 (X11; Linux x86_64)\r\nAccept: image/*\r\n\r\n", false},
      {"the same in other cases", "GET /probe HTTP/1.1\r\nHost: 127.0.0.1:" + port +
       "\r\nuser-agent: mozilla/5.0\r\n\r\n", false},
      {"a browser's typed address", "GET /probe HTTP/1.1\r\nHost: 127.0.0.1:" + port +
       "\r\nUser-Agent: Mozilla/5.0 (X11; Linux x86_64)\r\nSec-Fetch-Site: none\r\n\r\n", true},
      {"a script", "GET /probe HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nUser-Agent: Python-urllib/3.11\r\n\r\n",
       true},
  };
  for (const row& r : rows) {
    const int runs_before = probe_runs;
    const std::string answer = http_exchange(sink.port(), r.request);
    EXPECT_EQ(r.answered ? reply_for(run) : "", answer) << r.what;
    EXPECT_EQ(runs_before + (r.answered ? 1 : 0), probe_runs.load()) << r.what;
  }
  // The server still answers after all of them.
  EXPECT_EQ(reply_for(run), http_get(sink.port(), "/probe"));
}

TEST_F(HttpCommandSink, BusyPortIsSkipped) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor other(io, boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
  cfg().command_port = other.local_endpoint().port();
  ASSERT_EQ(0, sink.start());
  EXPECT_GT(sink.port(), cfg().command_port);
  EXPECT_EQ(reply_for("[probe]"), http_get(sink.port(), "/probe"));
}

size_t open_descriptors() {
  size_t n = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir)) ++n;
    closedir(dir);
  }
  return n;
}

long resident_kib() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, 6, "VmRSS:") == 0) return std::stol(line.substr(6));
  return 0;
}

TEST_F(HttpCommandSink, TenThousandRequestsLeaveDescriptorsAndMemoryFlat) {
  ASSERT_EQ(0, sink.start());
  const std::string expected = reply_for("[probe][x]");
  // A first thousand lets the allocator and the logger reach their steady size.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(expected, http_get(sink.port(), "/probe%20x")) << i;
  const size_t descriptors = open_descriptors();
  [[maybe_unused]] const long memory = resident_kib();
  for (int i = 0; i < 9000; ++i) ASSERT_EQ(expected, http_get(sink.port(), "/probe%20x")) << i;
  EXPECT_EQ(descriptors, open_descriptors());
#ifndef __SANITIZE_ADDRESS__  // its quarantine keeps freed memory; its leak check stands in
  // A connection left behind per request would hold its 32 KiB read buffer;
  // 2 MiB over 9000 requests is less than 240 bytes each.
  EXPECT_LT(resident_kib() - memory, 2048);
#endif
}

// A server whose accepts fail while `failing` is set, as they do when the
// process has no descriptor left. Failing them here rather than by taking
// every descriptor keeps the test to this server: with real exhaustion, any
// descriptor freed meanwhile (another program's connection to this port
// closing) let an accept through early.
class failing_accepts : public http_command_sink {
 public:
  std::atomic<bool> failing{true};
  std::atomic<int> failures{0};

  ~failing_accepts() override {
    stop();
    fini();
  }

 protected:
  void async_accept(boost::asio::ip::tcp::socket& socket,
                    std::function<void(const boost::system::error_code&)> done) override {
    if (!failing) return http_command_sink::async_accept(socket, std::move(done));
    ++failures;
    boost::asio::post(socket.get_executor(), [done] { done(boost::asio::error::no_descriptors); });
  }
};

// A failed accept fails again at once: the server tries again a tenth of a
// second later, not at once, and serves the waiting client once accepts work.
TEST_F(HttpCommandSink, AcceptFailuresNeitherSpinNorStopTheServer) {
  failing_accepts server;
  server.pool = &pool;
  ASSERT_EQ(0, server.init());
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(0, server.start());
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket client(io);
  client.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), server.port()));
  EXPECT_TRUE(velor_test::eventually([&] { return server.failures >= 3; }));
  server.failing = false;
  // The first accept comes with the start, each next one after a full delay.
  const int failures = server.failures;
  const auto failing_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  EXPECT_LE(failures, failing_ms / 100 + 1) << "in " << failing_ms << " ms";

  const std::string request = "GET /probe HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n\r\n";
  boost::asio::write(client, boost::asio::buffer(request));
  std::string answer;
  boost::system::error_code ec;
  boost::asio::read(client, boost::asio::dynamic_buffer(answer), ec);
  EXPECT_EQ(reply_for("[probe]"), answer);
}

// A program that sends a command and closes before the server accepts (a
// server paused, or slow on a busy machine) can no longer be told apart from
// another user's: the kernel lists its closed socket with uid 0. It gets no
// answer, whatever user the engine runs as; a peer still there is served.
TEST_F(HttpCommandSink, APeerGoneBeforeTheAcceptIsNotObeyed) {
  failing_accepts server;  // not accepting yet
  server.pool = &pool;
  ASSERT_EQ(0, server.init());
  ASSERT_EQ(0, server.start());
  const uint16_t port = server.port();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket gone(io), staying(io);
  const boost::asio::ip::tcp::endpoint at(boost::asio::ip::address_v4::loopback(), port);
  gone.connect(at);
  boost::asio::write(gone, boost::asio::buffer("GET /probe%20gone HTTP/1.1\r\n" + host));
  gone.close();
  staying.connect(at);
  boost::asio::write(staying, boost::asio::buffer("GET /probe%20staying HTTP/1.1\r\n" + host));
  const int before = probe_runs;
  server.failing = false;
  // Accepted in turn: once the second is answered, the first was judged.
  std::string answer;
  boost::system::error_code ec;
  boost::asio::read(staying, boost::asio::dynamic_buffer(answer), ec);
  EXPECT_EQ(reply_for("[probe][staying]"), answer);
  EXPECT_EQ(probe_runs - before, 1);
}

}  // namespace
}  // namespace zorvi
