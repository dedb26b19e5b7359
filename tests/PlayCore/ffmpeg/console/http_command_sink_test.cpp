// The HTTP control server, driven over real loopback connections.
#include "PlayCore/ffmpeg/console/http_command_sink.h"

#include "tests/PlayCore/ffmpeg/console/support/control_fixture.h"
#include "tests/support/eventually.h"
#include "commons/log_manager.h"

#include <boost/asio/read.hpp>

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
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

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Out of descriptors, an accept fails at once, again and again: the server
// tries again a tenth of a second later, not at once, and serves the waiting
// client once descriptors are back.
TEST_F(HttpCommandSink, AcceptFailuresNeitherSpinNorStopTheServer) {
  auto& log = *qel::common::Singleton<qel::common::Log_Manager>::instance();
  const uint32_t targets = log.targets, mask = log.level_mask, prefix = log.prefix_flags;
  log.targets = qel::common::LOG_MEMORY;
  log.level_mask = qel::common::LM_INFO;
  log.prefix_flags = 0;
  const std::string failure = "http_command_sink::handle_accept: ";
  const size_t failures_before = count_of(log.memory_text(), failure);
  ASSERT_EQ(0, sink.start());

  // The client's socket is made first; then every descriptor is taken.
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket client(io, boost::asio::ip::tcp::v4());
  struct rlimit limit {};
  ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &limit));
  const struct rlimit low = {open_descriptors() + 16, limit.rlim_max};
  ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &low));
  std::vector<int> fillers;
  for (int fd; (fd = dup(0)) >= 0;) fillers.push_back(fd);
  const auto starved = std::chrono::steady_clock::now();
  client.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), sink.port()));
  const bool failed_thrice =
      velor_test::eventually([&] { return count_of(log.memory_text(), failure) >= failures_before + 3; });
  const auto fed = std::chrono::steady_clock::now();
  for (int fd : fillers) close(fd);
  setrlimit(RLIMIT_NOFILE, &limit);
  const size_t failures = count_of(log.memory_text(), failure) - failures_before;
  log.targets = targets;
  log.level_mask = mask;
  log.prefix_flags = prefix;

  EXPECT_TRUE(failed_thrice);
  const auto starved_ms = std::chrono::duration_cast<std::chrono::milliseconds>(fed - starved).count();
  EXPECT_LE(failures, static_cast<size_t>(starved_ms / 100 + 2)) << "in " << starved_ms << " ms";
  const std::string request = "GET /probe HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(sink.port()) + "\r\n\r\n";
  boost::asio::write(client, boost::asio::buffer(request));
  std::string answer;
  boost::system::error_code ec;
  boost::asio::read(client, boost::asio::dynamic_buffer(answer), ec);
  EXPECT_EQ(reply_for("[probe]"), answer);
}

}  // namespace
}  // namespace zorvi
