#include "PlayCore/ffmpeg/net/http_connection.h"

#include "PlayCore/ffmpeg/net/zorvi_error.h"
#include "tests/support/fake_service.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using boost::asio::ip::tcp;
using velor_test::fake_reply;
using velor_test::fake_service;
using zorvi::http_connection;

sockaddr_in loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

// A listening socket on 127.0.0.1 at a free port, accepting nothing.
int listen_loopback(int backlog, uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = loopback(0);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(fd, backlog);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

void send_all(int fd, const std::string& bytes) {
  for (size_t sent = 0; sent < bytes.size();) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

// A server for one connection on `listener`: it reads the request's head,
// sends `first`, and once `go_on` is ready (10 s at most) sends `rest` and
// closes.
std::thread two_part_reply(int listener, std::string first, std::future<void> go_on, std::string rest) {
  return std::thread([=, go_on = std::move(go_on)] {
    const int fd = ::accept(listener, nullptr, nullptr);
    std::string request;
    char block[1024];
    ssize_t n;
    while (request.find("\r\n\r\n") == std::string::npos && (n = ::recv(fd, block, sizeof block, 0)) > 0)
      request.append(block, static_cast<size_t>(n));
    send_all(fd, first);
    go_on.wait_for(std::chrono::seconds(10));
    send_all(fd, rest);
    ::close(fd);
  });
}

std::string name_of(const boost::system::error_code& ec) {
  if (!ec) return "ok";
  if (ec.category() == zorvi::get_zorvi_error_category()) return ec.message();
  return ec.category().name() + std::string(":") + std::to_string(ec.value());
}

// What the owner of a client connection saw.
struct owner {
  std::vector<std::string> events;  // "connect <error>" or "data <error> <status> +<bytes>"
  std::string body;
  std::vector<size_t> pieces;  // bytes taken at each event (none at a connect)
  std::function<void(const std::shared_ptr<http_connection>&)> on_data;  // extra step of a test

  http_connection::callback_type connect_callback() {
    return [this](const boost::system::error_code& ec, std::shared_ptr<http_connection>) {
      pieces.push_back(0);
      events.push_back("connect " + name_of(ec));
    };
  }
  http_connection::callback_type data_callback() {
    return [this](const boost::system::error_code& ec, std::shared_ptr<http_connection> conn) {
      size_t taken = 0;
      for (const auto& piece : conn->parser()->body()) {
        const auto data = piece->data();
        body.append(static_cast<const char*>(data.data()), data.size());
        taken += data.size();
      }
      conn->parser()->body().clear();
      pieces.push_back(taken);
      events.push_back("data " + name_of(ec) + " " + std::to_string(conn->parser()->as_response_parser()->status_code()));
      if (on_data) on_data(conn);
    };
  }
};

class HttpConnection : public ::testing::Test {
 protected:
  // A client connection with a GET of `path` queued, as the online sources make it.
  std::shared_ptr<http_connection> client(owner& who, bool whole_body, const std::string& path = "/clip") {
    auto conn = std::make_shared<http_connection>(io, whole_body, who.connect_callback(), who.data_callback(),
                                                  std::make_shared<zorvi::http_response_parser>());
    zorvi::http_output request;
    zorvi::http_headers headers;
    EXPECT_EQ(zorvi::http_write_request(request, "GET", path, "127.0.0.1", 80, headers, false, nullptr), 0);
    EXPECT_EQ(conn->enqueue(request), 0);
    return conn;
  }

  // Starts on the I/O service and runs it until the connection has finished.
  void fetch(const std::shared_ptr<http_connection>& conn, const std::string& host, uint16_t port) {
    boost::asio::post(io, [=] { EXPECT_EQ(conn->start(host, port, boost::asio::ip::address()), 0); });
    run();
  }
  void run() {
    io.restart();
    io.run_for(std::chrono::seconds(20));
    EXPECT_TRUE(io.stopped()) << "handlers still pending";
  }

  boost::asio::io_context io;
};

TEST_F(HttpConnection, StartRefusesAnEmptyHostOrPortZero) {
  owner who;
  auto conn = client(who, true);
  EXPECT_EQ(conn->start("", 80, boost::asio::ip::address()), -1);
  EXPECT_EQ(conn->start("127.0.0.1", 0, boost::asio::ip::address()), -1);
  run();
  EXPECT_TRUE(who.events.empty());
}

TEST_F(HttpConnection, FetchesAWholeBodyFromALiteralAddress) {
  fake_service fake;
  fake.on("GET", "/clip", {{200, "{\"list\":[]}"}});
  owner who;
  auto conn = client(who, true);
  conn->set_connect_timeout(8);
  conn->set_idle_timeout(10);
  fetch(conn, "127.0.0.1", fake.port());
  EXPECT_EQ(who.events, (std::vector<std::string>{"connect ok", "data ok 200"}));
  EXPECT_EQ(who.body, "{\"list\":[]}");
  EXPECT_EQ(conn->connect_attempts(), 1);
  EXPECT_TRUE(conn->is_closed());
  EXPECT_GT(conn->bytes_received(), 11);
  ASSERT_EQ(fake.requests().size(), 1u);
  EXPECT_EQ(fake.requests()[0].header("Connection"), "close");
  EXPECT_EQ(fake.requests()[0].header("User-Agent"), "zorvi/1.0");
}

TEST_F(HttpConnection, StreamsARangeInPiecesOfAtLeastOneRead) {
  std::string body(100000, 0);
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
  fake_service fake;
  fake_reply range(206, body, {{"Content-Range", "bytes 0-99999/300000"}});
  range.drip_bytes = 10000;
  range.drip_ms = 1;
  fake.on("GET", "/clip", {range});
  owner who;
  auto conn = client(who, false);
  fetch(conn, "127.0.0.1", fake.port());
  EXPECT_EQ(who.body, body);  // every byte once, in order
  ASSERT_GE(who.events.size(), 3u);
  for (size_t i = 1; i + 1 < who.events.size(); ++i) {
    EXPECT_EQ(who.events[i], "data ok 206");
    EXPECT_GE(who.pieces[i], 32768u);
  }
  EXPECT_EQ(who.events.back(), "data ok 206");
  EXPECT_TRUE(conn->is_closed());
}

TEST_F(HttpConnection, ChunksComeOneByOneWhileTheOwnerAsksForMore) {
  fake_service fake;
  fake_reply chunks(200, "hello world");
  chunks.chunked = 4;
  chunks.drip_bytes = 3;
  chunks.drip_ms = 2;
  fake.on("GET", "/clip", {chunks});
  owner who;
  who.on_data = [](const std::shared_ptr<http_connection>& conn) { conn->read(); };
  auto conn = client(who, false);
  fetch(conn, "127.0.0.1", fake.port());
  EXPECT_EQ(who.body, "hello world");
  // Three chunks, then the end of the reply.
  EXPECT_EQ(who.events, (std::vector<std::string>{"connect ok", "data ok 200", "data ok 200", "data ok 200",
                                                  "data ok 200"}));
}

// The reply arrives as [head, chunk 1, chunk 2 up to its last byte] and, once
// the owner has taken chunk 2, [the rest]. The owner asks for more from inside
// each callback while the second chunk still waits in the receive buffer.
TEST_F(HttpConnection, AReadAskedForWhileChunksWaitInTheBufferGetsTheRest) {
  uint16_t port = 0;
  const int listener = listen_loopback(1, port);
  std::promise<void> second_taken;
  std::thread server = two_part_reply(listener, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nhell\r\n4\r\no wo",
                                      second_taken.get_future(), "\r\n3\r\nrld\r\n0\r\n\r\n");
  owner who;
  who.on_data = [&](const std::shared_ptr<http_connection>& conn) {
    if (who.body == "hello wo") second_taken.set_value();
    conn->read();
  };
  auto conn = client(who, false);
  fetch(conn, "127.0.0.1", port);
  server.join();
  ::close(listener);
  EXPECT_EQ(who.body, "hello world");
  EXPECT_EQ(who.events, (std::vector<std::string>{"connect ok", "data ok 200", "data ok 200", "data ok 200",
                                                  "data ok 200"}));
}

TEST_F(HttpConnection, ARefusedConnectIsReportedOnce) {
  uint16_t port = 0;
  const int fd = listen_loopback(1, port);
  ::close(fd);  // nothing listens there now
  owner who;
  auto conn = client(who, true);
  fetch(conn, "127.0.0.1", port);
  EXPECT_EQ(who.events, (std::vector<std::string>{"connect 'could_not_connect'"}));
  EXPECT_TRUE(conn->is_closed());
}

TEST_F(HttpConnection, APortThatAcceptsNothingTimesOut) {
  uint16_t port = 0;
  const int listener = listen_loopback(0, port);
  // Fill the accept queue; further handshakes are dropped and never answered.
  std::vector<int> fillers;
  for (int i = 0; i < 3; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(port);
    ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    fillers.push_back(fd);
  }
  owner who;
  auto conn = client(who, true);
  conn->set_connect_timeout(1);
  const auto began = std::chrono::steady_clock::now();
  fetch(conn, "127.0.0.1", port);
  const auto waited = std::chrono::steady_clock::now() - began;
  EXPECT_EQ(who.events, (std::vector<std::string>{"connect 'could_not_connect'"}));
  EXPECT_GE(waited, std::chrono::milliseconds(1000));
  for (int fd : fillers) ::close(fd);
  ::close(listener);
}

// A connection as after a name resolved to these addresses, in this order.
class resolved_connection : public http_connection {
 public:
  using http_connection::http_connection;
  void resolved(const std::vector<tcp::endpoint>& addresses, const std::string& name = "several.test") {
    resolve(boost::system::error_code(),
            tcp::resolver::results_type::create(addresses.begin(), addresses.end(), name, "80"));
  }
};

// The connect time-out is one for all the addresses of a name: an address
// that refuses at once leaves the rest of it to the next one, and one that
// never answers does not hold up the next: that one starts a moment later,
// beside it (N addresses never cost N time-outs). A retry, a new connection
// to the same name, starts where the last one stopped: at the address that
// answered, or after the last one tried.
TEST_F(HttpConnection, OneConnectTimeOutCoversEveryAddress) {
  uint16_t port = 0;
  const int listener = listen_loopback(0, port);
  std::vector<int> fillers;  // a full accept queue: handshakes go unanswered
  for (int i = 0; i < 3; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(port);
    ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    fillers.push_back(fd);
  }
  uint16_t closed_port = 0;
  ::close(listen_loopback(1, closed_port));
  fake_service fake;
  fake.on("GET", "/clip", {{200, "reached"}});
  const auto at = [](uint16_t p) { return tcp::endpoint(boost::asio::ip::address_v4::loopback(), p); };
  const tcp::endpoint silent = at(port), refusing = at(closed_port), serving = at(fake.port());
  const std::vector<tcp::endpoint> silent_ones(9, silent);
  std::vector<tcp::endpoint> many_silent_then_served = silent_ones;
  many_silent_then_served.push_back(serving);
  const std::string failed = "connect 'could_not_connect'", served = "data ok 200";
  const struct {
    const char* what;
    std::vector<tcp::endpoint> addresses;
    int timeout_s;
    int attempts;  // -1: as many as the time-out lets start
    std::string last_event;
    int retry_attempts;  // 0: no retry
    std::string retry_event;
  } cases[] = {
      {"three silent", {silent, silent, silent}, 1, 3, failed, 0, ""},
      {"refused, then silent", {refusing, silent}, 1, 2, failed, 0, ""},
      {"refused, then served", {refusing, serving}, 1, 2, served, 1, served},
      {"silent, then served", {silent, serving}, 1, 2, served, 1, served},
      {"more silent than the time-out reaches, then served", many_silent_then_served, 2, -1, failed, 2, served},
  };
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "row" + std::to_string(++row) + ".test";
    auto attempt = [&](const std::string& which, int expected_attempts, const std::string& expected_event) {
      owner who;
      auto conn = std::make_shared<resolved_connection>(io, true, who.connect_callback(), who.data_callback(),
                                                        std::make_shared<zorvi::http_response_parser>());
      zorvi::http_output request;
      zorvi::http_headers headers;
      ASSERT_EQ(zorvi::http_write_request(request, "GET", "/clip", name, 80, headers, false, nullptr), 0);
      conn->enqueue(request);
      conn->set_connect_timeout(c.timeout_s);
      const auto began = std::chrono::steady_clock::now();
      boost::asio::post(io, [&] { conn->resolved(c.addresses, name); });
      run();
      EXPECT_EQ(who.events.back(), expected_event);
      if (expected_attempts >= 0) {
        EXPECT_EQ(conn->connect_attempts(), expected_attempts);
      }
      // Not one per address.
      const auto took = std::chrono::steady_clock::now() - began;
      EXPECT_LT(took, std::chrono::seconds(c.timeout_s + 2));
      RecordProperty(which + "_ms_" + name, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    };
    attempt("first", c.attempts, c.last_event);
    if (c.retry_attempts > 0) {
      SCOPED_TRACE("the retry");
      attempt("retry", c.retry_attempts, c.retry_event);
    }
  }
  for (int fd : fillers) ::close(fd);
  ::close(listener);
}

// An HTTP/1.1 reply without a length: its first bytes come with the head, the
// rest only once the owner has had those, and then the server closes. The
// body is every byte up to the close; streamed, the first bytes reach the
// owner while the reply goes on. (A redirect without a length: below.)
TEST_F(HttpConnection, AReplyWithoutALengthRunsToTheClose) {
  const struct {
    bool whole_body;
    std::vector<std::string> events;
    std::vector<size_t> pieces;
  } cases[] = {
      // The close itself brings no bytes: it only ends the reply.
      {false, {"connect ok", "data ok 200", "data ok 200", "data ok 200"}, {0, 11, 5, 0}},
      {true, {"connect ok", "data ok 200"}, {0, 16}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.whole_body ? "whole body" : "streamed");
    uint16_t port = 0;
    const int listener = listen_loopback(1, port);
    std::promise<void> first_taken;
    if (c.whole_body) first_taken.set_value();  // that owner hears nothing before the close
    std::thread server = two_part_reply(listener, "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\n\r\nfirst bytes",
                                        first_taken.get_future(), " rest");
    owner who;
    bool finished_at_close = false;
    who.on_data = [&](const std::shared_ptr<http_connection>& conn) {
      if (who.body == "first bytes") {
        EXPECT_FALSE(conn->parser()->is_finished());
        first_taken.set_value();
      }
      finished_at_close = conn->parser()->is_finished();
    };
    auto conn = client(who, c.whole_body);
    conn->set_idle_timeout(5);
    fetch(conn, "127.0.0.1", port);
    server.join();
    ::close(listener);
    EXPECT_EQ(who.body, "first bytes rest");
    EXPECT_EQ(who.events, c.events);
    EXPECT_EQ(who.pieces, c.pieces);
    EXPECT_TRUE(finished_at_close);
    EXPECT_TRUE(conn->is_closed());
  }
}

TEST_F(HttpConnection, ASilentServerEndsInTheIdleTimeout) {
  fake_service fake;
  fake_reply silent;
  silent.silent = true;
  fake.on("GET", "/clip", {silent});
  owner who;
  auto conn = client(who, true);
  conn->set_connect_timeout(1);
  conn->set_idle_timeout(1);
  fetch(conn, "127.0.0.1", fake.port());
  EXPECT_EQ(who.events, (std::vector<std::string>{"connect ok", "data 'conn_idle_timeout' 0"}));
  EXPECT_TRUE(conn->is_closed());
}

TEST_F(HttpConnection, AServerThatStopsMidBodyGivesAnError) {
  fake_service fake;
  fake_reply cut(200, std::string(1000, 'x'));
  cut.cut_after = 10;
  fake.on("GET", "/clip", {cut});
  owner who;
  auto conn = client(who, true);
  fetch(conn, "127.0.0.1", fake.port());
  ASSERT_EQ(who.events.size(), 2u);
  EXPECT_EQ(who.events[1], "data asio.misc:2 200");  // end of stream
  EXPECT_TRUE(who.body.empty());                    // a whole body never arrived
}

TEST_F(HttpConnection, AMalformedReplyIsReportedAsInvalid) {
  fake_service fake;
  fake_reply malformed;
  malformed.head = "HTTP/1.1 200\r\n\r\n";
  fake.on("GET", "/clip", {malformed});
  owner who;
  auto conn = client(who, true);
  fetch(conn, "127.0.0.1", fake.port());
  EXPECT_EQ(who.events, (std::vector<std::string>{"connect ok", "data 'invalid_response' 200"}));
}

TEST_F(HttpConnection, RedirectsAreFollowedUpToTheLimit) {
  fake_service fake;
  // A redirect without a length ends at its close, and none of its body
  // reaches the owner, streamed or not.
  fake_reply unsized(302, "moved", {{"Location", fake.url("/final?x=1")}});
  unsized.length = false;
  const struct {
    fake_reply moved;
    bool whole_body;
  } redirects[] = {{{302, "", {{"Location", fake.url("/final?x=1")}}}, true}, {unsized, true}, {unsized, false}};
  fake.on("GET", "/final", {{200, "moved here"}});
  for (const auto& r : redirects) {
    SCOPED_TRACE(std::string(r.moved.length ? "sized" : "unsized") + (r.whole_body ? ", whole body" : ", streamed"));
    fake.on("GET", "/clip", {r.moved});
    const size_t asked = fake.requests().size();
    owner who;
    auto conn = client(who, r.whole_body);
    conn->set_follow_redirects(true);
    fetch(conn, "127.0.0.1", fake.port());
    EXPECT_EQ(who.events, (std::vector<std::string>{"connect ok", "connect ok", "data ok 200"}));
    EXPECT_EQ(who.body, "moved here");
    ASSERT_EQ(fake.requests().size(), asked + 2);
    EXPECT_EQ(fake.requests()[asked + 1].target, "/final?x=1");
  }
  fake.on("GET", "/again", {{302, "", {{"Location", fake.url("/again")}}}});

  // A server that redirects to itself for ever: the sixth 302 reaches the owner.
  owner looped;
  auto again = client(looped, true, "/again");
  again->set_follow_redirects(true);
  fetch(again, "127.0.0.1", fake.port());
  EXPECT_EQ(looped.events.back(), "data ok 302");
  EXPECT_EQ(looped.events.size(), 7u);  // six connects, one reply
  EXPECT_EQ(fake.requests().size(), 3 * 2u + 6u);
}

TEST_F(HttpConnection, ResolvesNamesAndTriesEveryAddress) {
  // "localhost" may resolve to ::1 first; the fake listens on 127.0.0.1 only.
  fake_service fake;
  fake.on("GET", "/clip", {{200, "by name"}});
  owner who;
  auto conn = client(who, true);
  fetch(conn, "localhost", fake.port());
  EXPECT_EQ(who.body, "by name");
  EXPECT_EQ(who.events.back(), "data ok 200");

  owner nobody;
  auto missing = client(nobody, true);
  fetch(missing, "name.invalid", 80);
  EXPECT_EQ(nobody.events, (std::vector<std::string>{"connect 'could_not_resolve'"}));
}

TEST_F(HttpConnection, NothingHappensAfterClose) {
  fake_service fake;
  fake.on("GET", "/clip", {{200, "late"}});
  owner who;
  auto conn = client(who, true);
  boost::asio::post(io, [&] {
    EXPECT_EQ(conn->start("127.0.0.1", fake.port(), boost::asio::ip::address()), 0);
    EXPECT_EQ(conn->close(true, false), 0);
    EXPECT_EQ(conn->close(true, false), -1);
    EXPECT_EQ(conn->read(), -1);
  });
  run();
  EXPECT_TRUE(who.events.empty());

  // close from another thread goes through the I/O service.
  owner other;
  auto remote = client(other, true);
  std::thread closer([&] { EXPECT_EQ(remote->close(false, true), 0); });
  closer.join();
  run();
  EXPECT_TRUE(remote->is_closed());
}

TEST_F(HttpConnection, AnOwnerThatThrowsDoesNotBreakTheIoService) {
  fake_service fake;
  fake.on("GET", "/clip", {{200, "x"}});
  owner who;
  who.on_data = [](const std::shared_ptr<http_connection>&) { throw std::runtime_error("owner failed"); };
  auto conn = client(who, true);
  EXPECT_NO_THROW(fetch(conn, "127.0.0.1", fake.port()));
  EXPECT_TRUE(conn->is_closed());
  EXPECT_EQ(who.events.size(), 2u);  // not called again
}

// The server side: one request read, answered by the owner's reply, closed.
class HttpServerConnection : public HttpConnection {
 protected:
  void SetUp() override {
    acceptor.open(tcp::v4());
    acceptor.bind(tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
    acceptor.listen();
  }

  std::shared_ptr<http_connection> accept_one(http_connection::callback_type on_data,
                                              http_connection::sent_callback_type on_sent) {
    auto conn =
        std::make_shared<http_connection>(io, on_data, on_sent, std::make_shared<zorvi::http_request_parser>(), true);
    acceptor.async_accept(conn->socket(), [conn](const boost::system::error_code& ec) {
      if (!ec) {
        EXPECT_EQ(conn->read(), 0);
      }
    });
    return conn;
  }

  // A plain client on its own thread: sends `request`, returns all it read.
  std::future<std::string> raw_client(const std::string& request) {
    const uint16_t port = acceptor.local_endpoint().port();
    return std::async(std::launch::async, [port, request] {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const sockaddr_in address = loopback(port);
      std::string answer;
      if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        send_all(fd, request);
        char block[4096];
        ssize_t n;
        while ((n = ::recv(fd, block, sizeof block, 0)) > 0) answer.append(block, static_cast<size_t>(n));
      }
      ::close(fd);
      return answer;
    });
  }

  tcp::acceptor acceptor{io};
};

TEST_F(HttpServerConnection, AnswersOneRequestAndCloses) {
  std::string seen;
  size_t sent_bytes = 0;
  auto conn = accept_one(
      [&](const boost::system::error_code& ec, std::shared_ptr<http_connection> c) {
        ASSERT_FALSE(ec);
        auto* request = c->parser()->as_request_parser();
        seen = request->method() + " " + request->uri();
        zorvi::http_reply answer;
        answer.content.reset(new boost::asio::streambuf());
        std::ostream(answer.content.get()) << "done\n";
        zorvi::http_output out;
        zorvi::http_write_response(out, 200, answer);
        c->enqueue(out);
      },
      [&](const boost::system::error_code&, size_t bytes, std::shared_ptr<http_connection>) { sent_bytes = bytes; });
  EXPECT_EQ(conn->idle_timeout(), boost::posix_time::seconds(10));
  auto answer = raw_client("GET /help HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nGET /second HTTP/1.1\r\n\r\n");
  run();
  EXPECT_EQ(seen, "GET /help");
  EXPECT_EQ(answer.get(), "HTTP/1.0 200 OK\r\nConnection: close\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\ndone\n");
  EXPECT_EQ(sent_bytes, 88u);
  EXPECT_TRUE(conn->is_closed());
}

TEST_F(HttpServerConnection, ASilentClientIsClosedByTheIdleTimeout) {
  std::vector<std::string> errors;
  auto conn = accept_one(
      [&](const boost::system::error_code& ec, std::shared_ptr<http_connection>) { errors.push_back(name_of(ec)); },
      nullptr);
  conn->set_idle_timeout(1);  // 10 s unless changed
  auto answer = raw_client("GET /he");
  run();
  EXPECT_EQ(errors, (std::vector<std::string>{"'conn_idle_timeout'"}));
  EXPECT_EQ(answer.get(), "");
}

}  // namespace
