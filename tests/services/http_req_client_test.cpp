// The blocking HTTP client of the reports, against the loopback fake.
#include "services/http_req_client.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/fake_service.h"
#include "tests/support/peak_memory.h"
#include "tests/support/scoped_env.h"

namespace {

using namespace std::chrono_literals;
using velor_test::fake_endless;
using velor_test::fake_reply;
using velor_test::fake_service;

// A loopback port on which nothing listens.
int closed_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  // The port is still 0 here, so bind lets the kernel choose a free one, and getsockname then
  // tells which.
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  // The socket was bound but never listened, so once it is closed a connection to this port is
  // refused.
  close(fd);
  return ntohs(a.sin_port);
}

// The rows fix the splitting rules: the last colon before the path starts the port, so "a:b:99"
// gives host "a:b" and port 99; a colon with no digits gives 0, and no colon gives 80, for https
// too. A URL without a path, without a host or with another scheme is rejected.
TEST(HttpReqClient, SplitUrl) {
  struct row {
    const char* url;
    bool ok;
    const char* host;
    const char* path;
    int port;
  } rows[] = {
      {"http://stat.example/client_initial?cid=1", true, "stat.example", "/client_initial?cid=1", 80},
      {"http://127.0.0.1:8080/a", true, "127.0.0.1", "/a", 8080},
      {"https://secure.example/x", true, "secure.example", "/x", 80},
      {"http://h:/", true, "h", "/", 0},
      {"http://a:b:99/p", true, "a:b", "/p", 99},
      {"http://host-only", false, "", "", 80},
      {"http://:80/", false, "", "", 80},
      {"ftp://h/x", false, "", "", 0},
      {"", false, "", "", 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.url);
    std::string host, path;
    int port = 0;
    EXPECT_EQ(CHttpReqClient::SplitUrl(r.url, host, path, port), r.ok);
    // For a rejected URL only the return value counts; the host, path and port in its row are not
    // compared.
    if (!r.ok) continue;
    EXPECT_EQ(host, r.host);
    EXPECT_EQ(path, r.path);
    EXPECT_EQ(port, r.port);
  }
}

TEST(HttpReqClient, GetSendsThePlainRequestAndReadsTheAnswer) {
  fake_service fake;
  fake.on("GET", "/location", {fake_reply(200, R"({"area":5})")});
  // Text already in the string must survive, as the client appends the answer to it.
  std::string answer = "kept:";
  EXPECT_EQ(CHttpReqClient().HttpGet(fake.url("/location?rand=42"), answer, 1024), 0u);
  EXPECT_EQ(answer, R"(kept:{"area":5})");

  ASSERT_EQ(fake.request_count(), 1u);
  const auto r = fake.requests()[0];
  EXPECT_EQ(r.method + " " + r.target + " " + r.version, "GET /location?rand=42 HTTP/1.1");
  EXPECT_EQ(r.header("User-Agent"), "EZO");
  EXPECT_EQ(r.header("Accept"), "*/*");
  EXPECT_EQ(r.header("Cache-Control"), "no-cache");
  EXPECT_EQ(r.header("Host"), fake.host());
}

// What HttpGet gives for each kind of answer: result and text.
TEST(HttpReqClient, GetAnswers) {
  // The zero byte shows how the text is gathered: in blocks of 4096 bytes, each appended only up
  // to its first zero. Of the first block 100 characters remain, the second is kept whole, and the
  // answer has 100 + 4096 = 4196 characters.
  std::string with_zero(8192, 'z');
  with_zero[100] = '\0';
  fake_reply no_length(200, "unmeasured");
  no_length.length = false;
  fake_reply moved(302, "see elsewhere", {{"Location", "/b"}});
  fake_reply moved_endless(302, "", {{"Location", "/b"}});
  moved_endless.filler = fake_endless;
  // Announces 5000 bytes but ends after 1000. The call reports an error, and the 1000 bytes that
  // did arrive stay in the answer.
  fake_reply cut(200, std::string(5000, 'c'));
  cut.cut_after = 1000;
  // A chunked answer has no Content-Length either, so it is refused with the same code as the
  // unmeasured one and leaves no text.
  fake_reply chunked(200, "chunked text");
  chunked.chunked = 4;
  fake_reply dripped(200, "drip");
  dripped.drip_bytes = 1;
  dripped.drip_ms = 20;
  std::string filler;
  // Rebuilds the first 1024 bytes of the fake's endless body, the alphabet over and over: index 25
  // is 'z' and index 26 is 'a' again.
  for (int i = 0; i < 1024; ++i) filler += char('a' + i % 26);

  // A positive max_bytes cuts the answer there and still counts as success, 0 sets no limit of the
  // caller's own, and a negative one yields an empty answer with result 0. The HTTP status does
  // not affect the result: the 404 gives 0 and its page text.
  struct row {
    const char* path;
    fake_reply reply;
    int32_t max_bytes;
    uint32_t result;
    std::string answer;
  } rows[] = {
      {"/five-thousand", fake_reply(200, std::string(5000, 'f')), 1024, 0, std::string(1024, 'f')},
      {"/five-thousand", fake_reply(200, std::string(5000, 'f')), 0, 0, std::string(5000, 'f')},
      {"/five-thousand", fake_reply(200, std::string(5000, 'f')), -1, 0, ""},
      {"/not-found", fake_reply(404, "missing page"), 1024, 0, "missing page"},
      {"/empty", fake_reply(200, ""), 1024, 0, ""},
      {"/no-length", no_length, 1024, 12150, ""},
      {"/chunked", chunked, 1024, 12150, ""},
      {"/moved", moved, 1024, 0, "see elsewhere"},
      {"/moved-endless", moved_endless, 1024, 0, filler},
      {"/zero", fake_reply(200, with_zero), 0, 0, with_zero.substr(0, 100) + with_zero.substr(4096)},
      {"/cut", cut, 0, 12030, std::string(1000, 'c')},
      {"/drip", dripped, 0, 0, "drip"},
  };
  fake_service fake;
  for (auto& r : rows) {
    SCOPED_TRACE(std::string(r.path) + " max " + std::to_string(r.max_bytes));
    fake.on("GET", r.path, {r.reply});
    std::string answer;
    EXPECT_EQ(CHttpReqClient().HttpGet(fake.url(r.path), answer, r.max_bytes), r.result);
    EXPECT_EQ(answer, r.answer);
  }
  // The redirect was not followed.
  for (const auto& request : fake.requests()) EXPECT_NE(request.path, "/b");
}

TEST(HttpReqClient, GetFailures) {
  // Must be in place before the requests run: the silent and stalling rows then give up after
  // about 300 ms, well inside the 3 s allowed for each row.
  velor_test::Scoped_Env short_wait("VELOR_HTTP_RECEIVE_TIMEOUT_MS", "300");
  fake_reply silent;
  silent.silent = true;
  fake_reply headers_then_nothing(200, "late body");
  // The headers arrive at once but the body would take a minute, so the time-out has to cover
  // waiting for the body as well as for the headers.
  headers_then_nothing.body_delay_ms = 60000;
  fake_service fake;
  fake.on("GET", "/silent", {silent});
  fake.on("GET", "/stall", {headers_then_nothing});

  // The codes tell the stages apart: 11001 when the name cannot be resolved (.invalid is reserved
  // and never exists), 12029 when the connection is refused, 12002 when the server stays quiet,
  // and 12005 when the URL is turned down before anything is sent.
  struct row {
    std::string url;
    uint32_t result;
  } rows[] = {
      {"http://nothing.velor.invalid/x", 11001},
      {"http://127.0.0.1:" + std::to_string(closed_port()) + "/x", 12029},
      {fake.url("/silent"), 12002},
      {fake.url("/stall"), 12002},
      {"http://127.0.0.1", 12005},
      {"ftp://127.0.0.1/x", 12005},
      {fake.url("/with blank"), 12005},
      {"http://user@" + fake.host() + "/x", 12005},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.url);
    const auto start = std::chrono::steady_clock::now();
    std::string answer;
    EXPECT_EQ(CHttpReqClient().HttpGet(r.url, answer, 1024), r.result);
    EXPECT_EQ(answer, "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  }
  EXPECT_EQ(fake.request_count(), 2u);  // only the silent and the stalling server were asked
}

TEST(HttpReqClient, HugeAnswersStayBounded) {
  fake_reply ten_gigabytes(200);
  // 10 * 1024^3 bytes, a length that does not fit in 32 bits.
  ten_gigabytes.headers = {{"Content-Length", "10737418240"}};
  ten_gigabytes.filler = fake_endless;
  fake_service fake;
  fake.on("GET", "/big", {ten_gigabytes});

  ASSERT_TRUE(velor_test::reset_peak_memory());
  // Taken after the reset, so the difference at the end covers only what the two requests below
  // add.
  const long before = velor_test::peak_memory_kib();
  std::string answer;
  EXPECT_EQ(CHttpReqClient().HttpGet(fake.url("/big"), answer, 2048), 0u);
  EXPECT_EQ(answer.size(), 2048u);
  // The client hangs up once it has what it wants (what the fake managed to
  // send meanwhile depends on the kernel's socket buffers, so it is not counted).
  EXPECT_TRUE(fake.wait_for_connections_open(0));
  answer.clear();
  EXPECT_EQ(CHttpReqClient().HttpGet(fake.url("/big"), answer, 0), 0u);
  // With no limit from the caller the client's own cap applies, and reaching it is still a
  // success.
  EXPECT_EQ(answer.size(), size_t(CHttpReqClient::kMaxAnswer));
  EXPECT_TRUE(fake.wait_for_connections_open(0));
  answer = std::string();
  // The answer itself (16 MiB, grown by doubling) is the only large block.
  EXPECT_LT(velor_test::peak_memory_kib() - before, 48 * 1024);
}

TEST(HttpReqClient, CancelEndsARequestInFlight) {
  fake_reply silent;
  silent.silent = true;
  fake_service fake;
  fake.on("GET", "/silent", {silent});
  auto cancel = std::make_shared<platform::inet_cancel>();
  std::thread stopper([&] {
    // Waits until the server has the request, so the cancel hits a call that is already waiting
    // for its answer.
    fake.wait_for_requests(1);
    cancel->cancel();
  });
  const auto start = std::chrono::steady_clock::now();
  std::string answer;
  EXPECT_EQ(CHttpReqClient(cancel).HttpGet(fake.url("/silent"), answer, 1024), 12017u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  // The thread uses fake and cancel by reference, so it has to end before they do.
  stopper.join();
  // A cancelled switch stops later requests before they start.
  EXPECT_EQ(CHttpReqClient(cancel).HttpGet(fake.url("/silent"), answer, 1024), 12017u);
}

TEST(HttpReqClient, PostSendsTheFormAndIgnoresTheAnswer) {
  fake_service fake;
  // An error status is still 0 for HttpPost, which reports only whether the exchange took place.
  fake.on("POST", "/feedback", {fake_reply(500, "server trouble")});
  const std::string form = "content=%E4%BD%A0&contact=a%40b";
  EXPECT_EQ(CHttpReqClient().HttpPost(fake.url("/feedback"), form.data(), uint32_t(form.size())), 0);
  ASSERT_EQ(fake.request_count(), 1u);
  const auto r = fake.requests()[0];
  EXPECT_EQ(r.method + " " + r.target + " " + r.version, "POST /feedback HTTP/1.1");
  EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(r.header("User-Agent"), "EZO");
  EXPECT_FALSE(r.has_header("Expect"));
  EXPECT_FALSE(r.has_header("Cache-Control"));
  // The body arrives byte for byte, with its percent escapes neither decoded nor escaped again.
  EXPECT_EQ(r.body, form);

  // HttpPost gives the same -1000 for a refused connection and for a URL without a path, where
  // HttpGet returns separate codes.
  EXPECT_EQ(CHttpReqClient().HttpPost("http://127.0.0.1:" + std::to_string(closed_port()) + "/f", "a", 1), -1000);
  EXPECT_EQ(CHttpReqClient().HttpPost("http://127.0.0.1", "a", 1), -1000);
}

}  // namespace
