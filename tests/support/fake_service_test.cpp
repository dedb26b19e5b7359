// The loopback fake of the online services, checked with the real curl
// program and with a raw socket where curl would hide what the fake sends.
#include "tests/support/fake_service.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include "tests/support/fake_script.h"
#include "tests/support/fake_service_process.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_folder.h"

namespace velor_test {
namespace {

using namespace std::chrono_literals;

command_result curl(const std::vector<std::string>& args) {
  // The "*" for --noproxy keeps proxy settings in the environment from diverting loopback
  // requests; -sS hides the progress meter but still prints errors.
  std::vector<std::string> argv = {"curl", "-sS", "--noproxy", "*"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_command(argv);
}

// A raw client: sends a request, then reads what arrives within `wait`.
class raw_client {
 public:
  explicit raw_client(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~raw_client() { close(fd_); }
  bool connected() const { return connected_; }
  // MSG_NOSIGNAL turns a write to a closed peer into a failed assertion instead of a SIGPIPE that
  // kills the test program. A failed ASSERT_EQ leaves only this function, so the calling test
  // carries on.
  void send_text(const std::string& s) { ASSERT_EQ(::send(fd_, s.data(), s.size(), MSG_NOSIGNAL), ssize_t(s.size())); }
  // Reads until `limit` bytes, the end of the stream, or `wait` without data.
  std::string receive(size_t limit, std::chrono::milliseconds wait) {
    std::string got;
    char buf[65536];
    // Each poll starts a fresh `wait`, so a steady trickle can keep this running far longer than
    // `wait` in total. The recv size is capped at what is left of `limit`, so the result never
    // exceeds it.
    while (got.size() < limit) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, int(wait.count())) <= 0) break;
      const ssize_t n = recv(fd_, buf, std::min(sizeof buf, limit - got.size()), 0);
      // Both an orderly close (0) and an error such as a reset (-1) count as the end of the
      // stream. Running out of time or reaching `limit` leaves ended() false.
      if (n <= 0) {
        ended_ = true;
        break;
      }
      got.append(buf, size_t(n));
    }
    return got;
  }
  bool ended() const { return ended_; }

 private:
  int fd_;
  bool connected_ = false;
  bool ended_ = false;
};

TEST(FakeService, RecordsEachRequestAndAnswersFromTheScript) {
  fake_service fake;
  fake.on("GET", "/location", {fake_reply(200, R"({"area":3})", {{"X-Test", "yes"}})});
  fake.on("POST", "/feedback", {fake_reply(201, "thanks")});

  auto got = curl({"-i", fake.url("/location?rand=7")});
  ASSERT_EQ(got.exit_code, 0);
  EXPECT_NE(got.out.find("HTTP/1.1 200 OK\r\n"), std::string::npos);
  EXPECT_NE(got.out.find("X-Test: yes\r\n"), std::string::npos);
  // The scripted body {"area":3} is 10 bytes long, which gives both this length and the size of
  // the tail compared next.
  EXPECT_NE(got.out.find("Content-Length: 10\r\n"), std::string::npos);
  EXPECT_EQ(got.out.substr(got.out.size() - 10), R"({"area":3})");

  // --data-binary makes curl send a POST with the bytes untouched, so the recorded body must still
  // hold %20 undecoded.
  got = curl({"-H", "Content-Type: application/x-www-form-urlencoded", "--data-binary", "a=1&b=%20",
              fake.url("/feedback")});
  EXPECT_EQ(got.out, "thanks");
  // No route matches this path, yet the request is recorded too, which is why three requests are
  // expected below.
  got = curl({"-o", "/dev/null", "-w", "%{http_code}", fake.url("/nothing-here")});
  EXPECT_EQ(got.out, "404");

  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/location?rand=7");
  EXPECT_EQ(requests[0].path, "/location");
  EXPECT_EQ(requests[0].query, "rand=7");
  EXPECT_EQ(requests[0].version, "HTTP/1.1");
  // curl sends the name as "Host", so this lookup also checks that header names match regardless
  // of case.
  EXPECT_EQ(requests[0].header("host"), fake.host());
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(requests[1].body, "a=1&b=%20");
  EXPECT_FALSE(requests[1].has_header("X-Absent"));
}

TEST(FakeService, RepliesRunInOrderTheLastRepeatsAndLaterRoutesWin) {
  fake_service fake;
  // The replies are used up per route, not per path: /seg/a takes the 503 with its empty body,
  // /seg/b takes "one", and /seg/c repeats it. /seg/special fits this pattern as well, but the
  // route added after it answers.
  fake.on("", "/seg/*", {fake_reply(503), fake_reply(200, "one")});
  fake.on("GET", "/seg/special", {fake_reply(200, "special")});
  std::vector<std::string> seen;
  for (const char* path : {"/seg/a", "/seg/b", "/seg/c", "/seg/special"}) {
    auto got = curl({"-w", " %{http_code}", fake.url(path)});
    seen.push_back(got.out);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{" 503", "one 200", "one 200", "special 200"}));
}

// What curl makes of each hostile or unusual reply (its exit code and body).
TEST(FakeService, ReplyShapesAsCurlSeesThem) {
  fake_reply chunked(200, std::string(1000, 'c'));
  chunked.chunked = 300;
  fake_reply dripped(200, "slow but whole");
  dripped.drip_bytes = 3;
  dripped.drip_ms = 5;
  fake_reply cut(200, std::string(5000, 'x'));
  cut.cut_after = 1000;
  fake_reply cut_chunk(200, std::string(5000, 'x'));
  cut_chunk.chunked = 4096;
  // cut_after counts body bytes, not chunk framing: curl must end up with exactly 100 x's although
  // the first chunk is announced as larger.
  cut_chunk.cut_after = 100;
  fake_reply reset(200, std::string(5000, 'x'));
  reset.cut_after = 10;
  reset.reset = true;
  fake_reply filler(200, "head:");
  // The filler follows the body and cycles through the alphabet: 30 bytes are the 26 letters and
  // then "abcd", after the five bytes of "head:".
  filler.filler = 30;
  fake_reply no_length(200, "until close");
  no_length.length = false;
  fake_reply silent;
  silent.silent = true;
  fake_reply late(200, "late");
  late.delay_ms = 300;

  struct row {
    const char* path;
    fake_reply reply;
    int curl_exit;  // 0 fine, 18 partial file, 56 receive failure, 28 time-out
    std::string body;  // "*": not compared
  } rows[] = {
      {"/chunked", chunked, 0, std::string(1000, 'c')},
      {"/drip", dripped, 0, "slow but whole"},
      {"/cut", cut, 18, std::string(1000, 'x')},
      {"/cut-chunk", cut_chunk, 18, std::string(100, 'x')},
      {"/reset", reset, 56, "*"},  // a reset may drop bytes still in flight
      {"/filler", filler, 0, "head:abcdefghijklmnopqrstuvwxyzabcd"},
      {"/no-length", no_length, 0, "until close"},
      {"/silent", silent, 28, ""},
      {"/late", late, 0, "late"},
  };
  fake_service fake;
  for (const auto& r : rows) fake.on("GET", r.path, {r.reply});
  for (const auto& r : rows) {
    SCOPED_TRACE(r.path);
    // The one-second limit is what ends the silent row with exit code 28. The late row's 300 ms
    // delay has to stay below it.
    const auto got = curl({"--max-time", "1", fake.url(r.path)});
    EXPECT_EQ(got.exit_code, r.curl_exit);
    if (r.body != "*") {
      EXPECT_EQ(got.out, r.body);
    }
  }
}

TEST(FakeService, HugeAnswersAreStreamedNotBuilt) {
  fake_reply ten_gigabytes(200);
  // 10737418240 is 10 GiB, too large for a 32-bit length. The length is given as an explicit
  // header because the filler has no end of its own.
  ten_gigabytes.headers = {{"Content-Length", "10737418240"}};
  ten_gigabytes.filler = fake_endless;
  fake_reply redirect(302, "", {{"Location", "/elsewhere"}});
  redirect.filler = fake_endless;
  fake_service fake;
  fake.on("GET", "/big", {ten_gigabytes});
  fake.on("GET", "/moved", {redirect});

  raw_client client(fake.port());
  ASSERT_TRUE(client.connected());
  client.send_text("GET /big HTTP/1.1\r\nHost: x\r\n\r\n");
  const std::string start = client.receive(1 << 20, 2000ms);
  EXPECT_EQ(start.compare(0, 17, "HTTP/1.1 200 OK\r\n"), 0);
  EXPECT_NE(start.find("Content-Length: 10737418240\r\n"), std::string::npos);
  // Head and body together fill the whole 1 MiB limit, so reading stopped at the limit and not at
  // a pause or a close.
  EXPECT_EQ(start.size(), size_t(1 << 20));  // the body keeps coming

  raw_client moved(fake.port());
  moved.send_text("GET /moved HTTP/1.1\r\nHost: x\r\n\r\n");
  const std::string head = moved.receive(4096, 2000ms);
  EXPECT_EQ(head.compare(0, 18, "HTTP/1.1 302 Found"), 0);
  EXPECT_NE(head.find("Location: /elsewhere\r\n"), std::string::npos);
  // An endless filler without a scripted Content-Length must not get one added by the fake.
  EXPECT_EQ(head.find("Content-Length"), std::string::npos);
}

TEST(FakeService, HandWrittenHeadAndRanges) {
  fake_reply raw;
  raw.head = "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n";
  raw.body = "body";
  fake_reply clip(200, "0123456789");
  clip.ranges = true;
  fake_service fake;
  fake.on("GET", "/raw", {raw});
  fake.on("GET", "/clip", {clip});

  raw_client client(fake.port());
  client.send_text("GET /raw HTTP/1.1\r\nHost: x\r\n\r\n");
  // The scripted head goes out verbatim, with its negative length and no added headers, and the
  // body follows directly.
  EXPECT_EQ(client.receive(4096, 2000ms), "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nbody");
  // The 11 or so lines' worth of limit is never reached, so only a closed connection, not the
  // two-second pause, can make this true.
  EXPECT_TRUE(client.ended());

  // Range ends are inclusive: 2-5 of "0123456789" gives "2345", and the open 7- gives "789". A
  // range starting at 20 lies beyond the ten bytes and gets 416, while a request without a range
  // gets the whole body with 200.
  auto got = curl({"-r", "2-5", "-w", " %{http_code}", fake.url("/clip")});
  EXPECT_EQ(got.out, "2345 206");
  got = curl({"-r", "7-", "-w", " %{http_code}", fake.url("/clip")});
  EXPECT_EQ(got.out, "789 206");
  got = curl({"-r", "20-30", "-o", "/dev/null", "-w", "%{http_code}", fake.url("/clip")});
  EXPECT_EQ(got.out, "416");
  got = curl({"-w", " %{http_code}", fake.url("/clip")});
  EXPECT_EQ(got.out, "0123456789 200");
}

TEST(FakeService, KeepsConnectionsAliveUnlessTold) {
  fake_service fake;
  fake.on("GET", "/a", {fake_reply(200, "A")});
  // One curl process fetches both URLs, so it can reuse its connection; the equal connection
  // numbers below show that it did.
  auto got = curl({fake.url("/a"), fake.url("/a"), "-H", "Connection: keep-alive"});
  EXPECT_EQ(got.out, "AA");
  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].connection, requests[1].connection);

  fake_reply closing(200, "B");
  closing.close = true;
  fake.on("GET", "/b", {closing});
  got = curl({fake.url("/b"), fake.url("/b")});
  EXPECT_EQ(got.out, "BB");
  // The count is cumulative: one connection for both fetches of /a, plus one for each fetch of /b.
  EXPECT_EQ(fake.connections_accepted(), 3);

  // A body without a length ends where the connection does, asked or not.
  fake_reply unsized(200, "C");
  unsized.length = false;
  fake.on("GET", "/c", {unsized});
  got = curl({fake.url("/c"), fake.url("/c"), "-H", "Connection: keep-alive"});
  EXPECT_EQ(got.out, "CC");
  // Two more connections on top of the three, even though the client asked for keep-alive.
  EXPECT_EQ(fake.connections_accepted(), 5);
}

TEST(FakeService, StoppingEndsSilentAndEndlessAnswersAtOnce) {
  const auto start = std::chrono::steady_clock::now();
  {
    fake_reply silent;
    silent.silent = true;
    fake_reply endless(200);
    endless.filler = fake_endless;
    endless.drip_bytes = 1;
    // The pause between drips is longer than the 900 ms allowed below, so a stop that slept
    // through even one pause would fail the test.
    endless.drip_ms = 1000;
    fake_service fake;
    fake.on("GET", "/silent", {silent});
    fake.on("GET", "/endless", {endless});
    raw_client a(fake.port()), b(fake.port());
    a.send_text("GET /silent HTTP/1.1\r\n\r\n");
    b.send_text("GET /endless HTTP/1.1\r\n\r\n");
    // Both requests must have been recorded before the scope ends; otherwise the fake could be
    // stopped before it had started on either answer.
    ASSERT_TRUE(fake.wait_for_requests(2));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 900ms);
}

TEST(FakeService, ScriptFileRoundTrip) {
  std::vector<fake_route> routes;
  std::string error;
  ASSERT_TRUE(parse_fake_script(R"({"routes": [
      {"method": "GET", "path": "/a", "replies": [
        {"status": 302, "headers": [["Location", "/b"]], "filler": "endless", "drip_bytes": 2,
         "drip_ms": 10, "cut_after": 7, "reset": true, "close": true, "chunked": 5, "silent": false,
         "ranges": true, "length": false, "head": "", "delay_ms": 1, "body_delay_ms": 2, "reason": "R"}]},
      {"path": "/c", "replies": [{}, {"body": "x"}]}]})",
                                routes, error))
      << error;
  ASSERT_EQ(routes.size(), 2u);
  // This reference points into `routes`, so use it only before the loop below passes `routes` to
  // the parser again.
  const fake_reply& r = routes[0].replies[0];
  EXPECT_EQ(r.status, 302);
  EXPECT_EQ(r.headers, (fake_headers{{"Location", "/b"}}));
  EXPECT_EQ(r.filler, fake_endless);
  EXPECT_EQ(r.drip_bytes, 2u);
  EXPECT_EQ(r.cut_after, 7);
  EXPECT_TRUE(r.reset && r.close && r.ranges && !r.length);
  EXPECT_EQ(r.chunked, 5u);
  EXPECT_EQ(r.reason, "R");
  // A route without a method parses to the empty string, the same value the wildcard route passes
  // to on() in an earlier test. An empty reply object gets status 200.
  EXPECT_EQ(routes[1].method, "");
  EXPECT_EQ(routes[1].replies[0].status, 200);
  EXPECT_EQ(routes[1].replies[1].body, "x");

  // In order: empty text, an array instead of an object, a route without replies, a status given
  // as a string, and a body file that does not exist.
  for (const char* bad : {"", "[]", R"({"routes": [{"path": "/a"}]})",
                          R"({"routes": [{"path": "/a", "replies": [{"status": "200"}]}]})",
                          R"({"routes": [{"path": "/a", "replies": [{"body_file": "/no/such"}]}]})"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parse_fake_script(bad, routes, error));
    EXPECT_FALSE(error.empty());
  }

  fake_request request;
  request.method = "POST";
  request.target = "/p?q=1";
  request.path = "/p";
  request.query = "q=1";
  request.version = "HTTP/1.1";
  // The repeated name checks that headers survive as an ordered list; a map keyed by name would
  // lose one of them.
  request.headers = {{"A", "1"}, {"A", "2"}};
  // The explicit length of 5 keeps the zero byte and what follows it. The byte 0xff is not valid
  // UTF-8, so the JSON form has to carry arbitrary bytes without loss.
  request.body = std::string("bin\0\xff", 5);
  request.connection = 4;
  fake_request back;
  ASSERT_TRUE(fake_request_from_json(fake_request_to_json(request), back));
  EXPECT_EQ(back.target, request.target);
  EXPECT_EQ(back.headers, request.headers);
  EXPECT_EQ(back.body, request.body);
  EXPECT_EQ(back.connection, 4);
}

TEST(FakeService, RunsAsAProgramScriptedByFile) {
  Temp_Folder folder;
  const std::string script = folder / "script.json";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the fake is started.
  std::ofstream(script) << R"({"routes": [{"path": "/hello", "replies": [{"body": "one"}]}]})";
  // Declared after `folder`, so it is destroyed first and the process has stopped before the
  // folder's destructor runs.
  fake_service_process fake(script, folder / "log.jsonl");
  ASSERT_TRUE(fake.ok());

  EXPECT_EQ(curl({fake.url("/hello?x=1")}).out, "one");
  // A rewritten script (other size, so the change is seen even within one clock tick) takes over.
  std::ofstream(script) << R"({"routes": [{"path": "/hello", "replies": [{"body": "second"}]}]})";
  EXPECT_EQ(curl({fake.url("/hello")}).out, "second");

  // Another process writes the log, so a finished curl does not prove that its line can be read
  // yet. The wait also keeps the indexing below within bounds.
  ASSERT_TRUE(fake.wait_for_requests(2));
  const auto requests = fake.requests();
  EXPECT_EQ(requests[0].query, "x=1");
  EXPECT_EQ(requests[1].path, "/hello");
  // Zero means the program handled SIGTERM and exited normally; being killed by the signal would
  // give -1.
  EXPECT_EQ(fake.stop(), 0);
}

}  // namespace
}  // namespace velor_test
