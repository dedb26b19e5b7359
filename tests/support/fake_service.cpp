/*
 * Serves scripted HTTP replies on a loopback port and keeps the requests it read for a test to
 * inspect. An acceptor thread starts one thread per connection, which loops: read a request, run
 * the listener, record the request, pick the matching route's next reply and send it in the shape
 * the script asks for. Routes, reply counters, requests and connection counts sit in one state
 * under one mutex, and `changed` wakes the calls that wait on them; socket work for a connection
 * runs outside that lock. The destructor raises the stop event, then joins the acceptor before the
 * connection threads.
 */
#include "tests/support/fake_service.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

namespace velor_test {

namespace {

constexpr size_t max_head = 1 << 20;          // a request head larger than this closes the connection
constexpr size_t max_request_body = 64 << 20;
constexpr size_t block_size = 16384;          // body bytes per write

// Compares without regard to case, as HTTP header names need. The casts matter because tolower is
// undefined for a negative char.
bool same_text(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return std::tolower(uint8_t(x)) == std::tolower(uint8_t(y)); });
}

// The last of several headers with the same name wins. A missing header and an empty one both give
// "", so has() is there to tell them apart.
std::string header_of(const fake_headers& headers, const std::string& name) {
  std::string value;
  for (const auto& h : headers)
    if (same_text(h.first, name)) value = h.second;
  return value;
}

bool has(const fake_headers& headers, const std::string& name) {
  return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return same_text(h.first, name); });
}

const char* reason_for(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// Filler bytes: "abc...zabc..." from any offset.
char filler_at(uint64_t offset) { return char('a' + offset % 26); }

// Appends `count` bytes of the content (the body, then the filler) from `at` on.
void append_content(std::string& out, const fake_reply& reply, uint64_t at, uint64_t count) {
  // With a body of 10 bytes, at 4 and count 10, this copies body bytes 4 to 9, and the loop below
  // adds the 4 filler bytes "abcd".
  const uint64_t body = reply.body.size();
  if (at < body) {
    const uint64_t n = std::min(count, body - at);
    out.append(reply.body, size_t(at), size_t(n));
    at += n;
    count -= n;
  }
  // Built once, 1664 bytes long: a whole number of alphabets, so that pieces can be joined without
  // a break in the sequence.
  static const std::string pattern = [] {
    std::string p;
    for (int i = 0; i < 26 * 64; ++i) p += filler_at(uint64_t(i));
    return p;
  }();
  while (count > 0) {
    // The filler counts from the end of the body, so its bytes do not depend on how the content is
    // cut into blocks.
    const size_t phase = size_t((at - body) % 26);
    const size_t n = size_t(std::min<uint64_t>(count, pattern.size() - phase));
    out.append(pattern, phase, n);
    at += n;
    count -= n;
  }
}

bool route_matches(const fake_route& route, const fake_request& request) {
  if (!route.method.empty() && route.method != request.method) return false;
  if (!route.path.empty() && route.path.back() == '*')
    return request.path.compare(0, route.path.size() - 1, route.path, 0, route.path.size() - 1) == 0;
  return route.path == request.path;
}

}  // namespace

std::string fake_request::header(const std::string& name) const { return header_of(headers, name); }
bool fake_request::has_header(const std::string& name) const { return has(headers, name); }

struct fake_service::state {
  int listen_fd = -1;
  int stop_fd = -1;  // an eventfd that becomes readable when the fake stops
  uint16_t port = 0;

  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::vector<fake_route> routes;
  // Parallel to `routes`: whatever changes the length or order of one must change the other under
  // the same lock.
  std::vector<size_t> next_reply;  // per route
  std::vector<fake_request> requests;
  std::function<void(const fake_request&)> listener;
  int accepted = 0;
  int open = 0;
  std::vector<std::thread> connections;
  std::thread acceptor;
  // Atomic because connection threads add to it and body_bytes_sent() reads it without the mutex.
  std::atomic<uint64_t> body_bytes{0};

  // The reply for a request: the route's next one, or 404.
  fake_reply pick(const fake_request& request) {
    std::lock_guard<std::mutex> lock(mutex);
    // Searched from the back, so a route added later wins over an earlier one that also matches.
    // Routes without replies are passed over.
    for (size_t i = routes.size(); i-- > 0;) {
      if (!route_matches(routes[i], request) || routes[i].replies.empty()) continue;
      size_t& next = next_reply[i];
      // The last reply repeats once the list is used up: with two replies, successive requests get
      // 0, 1, 1, 1.
      const fake_reply& reply = routes[i].replies[std::min(next, routes[i].replies.size() - 1)];
      ++next;
      return reply;
    }
    return fake_reply(404);
  }

  void record(const fake_request& request) {
    // The listener is copied and called outside the lock, since it may call the fake's own
    // methods, which take the same mutex. It runs before the reply is picked, so a route it sets
    // with on() already applies to this request.
    std::function<void(const fake_request&)> call;
    {
      std::lock_guard<std::mutex> lock(mutex);
      call = listener;
    }
    if (call) call(request);
    std::lock_guard<std::mutex> lock(mutex);
    // Stored only after the listener has returned, so whoever sees the request here knows that its
    // listener call is over.
    requests.push_back(request);
    changed.notify_all();
  }

  void accept_loop();
};

namespace {

// One accepted connection, served on its own thread. Every wait also watches
// the fake's stop event, so a stop ends silences, delays and endless bodies.
class connection {
 public:
  connection(fake_service::state& s, int fd, int serial) : s_(s), fd_(fd), serial_(serial) {}
  ~connection() {
    if (reset_) {
      // Lingering for zero seconds makes close() drop unsent data and send a reset instead of an
      // orderly end.
      linger hard{1, 0};
      setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    close(fd_);
  }

  void run() {
    fake_request request;
    // One request at a time: bytes of a following request wait in in_ or in the socket until this
    // reply is out.
    while (read_request(request)) {
      s_.record(request);
      if (!answer(request, s_.pick(request))) return;
    }
  }

 private:
  enum class woke { ready, timeout, stopped };

  // Waits for `events` on the socket (or only for the stop event when events is 0).
  woke wait(short events, int timeout_ms) {
    pollfd fds[2] = {{s_.stop_fd, POLLIN, 0}, {fd_, events, 0}};
    for (;;) {
      // With no events only the first entry, the stop event, is polled, so this doubles as a sleep
      // that a stop can cut short.
      const int n = poll(fds, events ? 2 : 1, timeout_ms);
      if (n < 0 && errno == EINTR) continue;
      // The stop event is looked at before the socket, so it wins when both are ready. A failing
      // poll also ends the connection.
      if (n < 0 || fds[0].revents) return woke::stopped;
      return n == 0 ? woke::timeout : woke::ready;
    }
  }

  // True when the full time has passed, false when the fake is stopping. Zero or less returns at
  // once without a look at the stop event.
  bool pause(int ms) { return ms <= 0 || wait(0, ms) == woke::timeout; }
  bool pause_until(std::chrono::steady_clock::time_point when) {
    const auto left = when - std::chrono::steady_clock::now();
    return pause(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
  }

  bool read_more() {
    char chunk[16384];
    for (;;) {
      if (wait(POLLIN, -1) != woke::ready) return false;
      const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
      if (n > 0) {
        in_.append(chunk, size_t(n));
        return true;
      }
      // Zero bytes mean the client has closed its side. EAGAIN and EINTR only lead back to the
      // wait.
      if (n == 0 || (errno != EAGAIN && errno != EINTR)) return false;
    }
  }

  bool send_all(const char* data, size_t n) {
    while (n > 0) {
      // MSG_NOSIGNAL turns a write to a client that left into an error; the default SIGPIPE would
      // end the whole test program.
      const ssize_t sent = send(fd_, data, n, MSG_NOSIGNAL);
      if (sent > 0) {
        data += sent;
        n -= size_t(sent);
      } else if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
        if (wait(POLLOUT, -1) != woke::ready) return false;
      } else {
        return false;
      }
    }
    return true;
  }
  bool send_all(const std::string& s) { return send_all(s.data(), s.size()); }

  bool read_request(fake_request& out) {
    size_t end;
    while ((end = in_.find("\r\n\r\n")) == std::string::npos) {
      // False here also covers a client that closes an idle connection, the normal end of a kept
      // one.
      if (in_.size() > max_head || !read_more()) return false;
    }
    // The head keeps the line break of its last line, so the header loop finds an end for each
    // line. Bytes after the blank line stay in in_ as the start of the body.
    const std::string head = in_.substr(0, end + 2);
    in_.erase(0, end + 4);

    out = fake_request();
    out.connection = serial_;
    size_t line_end = head.find("\r\n");
    const std::string start = head.substr(0, line_end);
    // First and last space bound the target: "GET /a?b=1 HTTP/1.1" gives the target "/a?b=1", path
    // "/a" and query "b=1". A line with fewer than two spaces closes the connection.
    const size_t a = start.find(' ');
    const size_t b = start.rfind(' ');
    if (a == std::string::npos || b == a) return false;
    out.method = start.substr(0, a);
    out.target = start.substr(a + 1, b - a - 1);
    out.version = start.substr(b + 1);
    const size_t q = out.target.find('?');
    out.path = out.target.substr(0, q);
    if (q != std::string::npos) out.query = out.target.substr(q + 1);
    for (size_t pos = line_end + 2; pos < head.size(); pos = line_end + 2) {
      line_end = head.find("\r\n", pos);
      const std::string line = head.substr(pos, line_end - pos);
      const size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      const size_t value = line.find_first_not_of(" \t", colon + 1);
      out.headers.emplace_back(line.substr(0, colon),
                               value == std::string::npos ? std::string() : line.substr(value));
    }

    // Must go out before the body is read: a client that sent Expect may hold its body back until
    // it sees this.
    if (same_text(out.header("Expect"), "100-continue") && !send_all("HTTP/1.1 100 Continue\r\n\r\n"))
      return false;
    const std::string length_text = out.header("Content-Length");
    // A request without Content-Length counts as having no body.
    const uint64_t length = length_text.empty() ? 0 : std::strtoull(length_text.c_str(), nullptr, 10);
    if (length > max_request_body) return false;
    while (in_.size() < length)
      if (!read_more()) return false;
    // Takes exactly the announced length; anything beyond it belongs to the next request.
    out.body = in_.substr(0, length);
    in_.erase(0, length);
    return true;
  }

  // Holds the connection without answering until the client leaves or the fake stops.
  void hold() {
    while (read_more()) in_.clear();
  }

  // The scripted reply is moved, never copied: a body of many megabytes
  // copied per request costs more than the client under test does.
  bool answer(const fake_request& request, fake_reply scripted) {
    const fake_reply reply = scripted.ranges ? ranged(request, std::move(scripted)) : std::move(scripted);
    if (reply.silent) {
      hold();
      return false;
    }
    // False means the fake is stopping, so the connection ends without a reply.
    if (!pause(reply.delay_ms)) return false;

    const bool endless = reply.filler == fake_endless;
    // Stays 0 for an endless reply, where it is neither announced nor used as the loop's limit.
    const uint64_t total = endless ? 0 : reply.body.size() + reply.filler;
    // Whether the client can tell where the body ends without the connection closing. A
    // Content-Length among the scripted headers counts, even if its number differs from the real
    // size.
    const bool framed = reply.chunked > 0 || (!endless && reply.length) ||
                        has(reply.headers, "Content-Length");
    const bool client_closes = same_text(request.header("Connection"), "close") ||
                               (request.version == "HTTP/1.0" &&
                                !same_text(request.header("Connection"), "keep-alive"));
    // Keeping the connection needs a framed body. A scripted raw head rules it out, since its text
    // is not examined, and so does a cut, even one set beyond the end of the content.
    const bool keep = framed && reply.head.empty() && !reply.close && reply.cut_after < 0 &&
                      !client_closes;

    // A scripted head goes out as it stands, with no header and no blank line added.
    std::string head = reply.head;
    if (head.empty()) {
      head = "HTTP/1.1 " + std::to_string(reply.status) + " " +
             (reply.reason.empty() ? reason_for(reply.status) : reply.reason) + "\r\n";
      for (const auto& h : reply.headers) head += h.first + ": " + h.second + "\r\n";
      if (reply.chunked > 0)
        head += "Transfer-Encoding: chunked\r\n";
      else if (!endless && reply.length && !has(reply.headers, "Content-Length"))
        head += "Content-Length: " + std::to_string(total) + "\r\n";
      if (!keep) head += "Connection: close\r\n";
      head += "\r\n";
    }
    if (!send_all(head) || !pause(reply.body_delay_ms)) return false;

    const bool cut = reply.cut_after >= 0;
    uint64_t sent = 0;
    std::string block;
    // Each pass sends one chunk, or one block of up to 16384 bytes when the reply is not chunked.
    while (endless || sent < total) {
      uint64_t want = reply.chunked > 0 ? reply.chunked : block_size;
      if (!endless) want = std::min<uint64_t>(want, total - sent);
      // Cannot wrap around, because the loop returns as soon as `sent` reaches cut_after. For an
      // endless reply with cut_after 20000 the blocks are 16384 and 3616 bytes.
      if (cut) want = std::min<uint64_t>(want, uint64_t(reply.cut_after) - sent);
      block.clear();
      if (reply.chunked > 0 && want > 0) {
        char size_line[32];
        std::snprintf(size_line, sizeof size_line, "%llx\r\n",
                      static_cast<unsigned long long>(reply.chunked));
        block += size_line;  // a cut chunk still announces its full size
      }
      append_content(block, reply, sent, want);
      // With chunks of 8 and cut_after 10, the second chunk announces 8 but carries 2 bytes, and
      // the connection closes without the chunk's line end.
      const bool cut_now = cut && sent + want >= uint64_t(reply.cut_after);
      if (reply.chunked > 0 && !cut_now) {
        // The last chunk may be shorter: rewrite its size line.
        if (want < reply.chunked) {
          // Content of 20 bytes in chunks of 8 goes out as 8, 8 and 4, and only the last needs its
          // size line replaced.
          char size_line[32];
          const int n = std::snprintf(size_line, sizeof size_line, "%llx\r\n",
                                      static_cast<unsigned long long>(want));
          block.replace(0, block.find("\r\n") + 2, size_line, size_t(n));
        }
        block += "\r\n";
      }
      if (!send_body(block, reply)) return false;
      sent += want;
      // Counts content only, without head or chunk framing, and only after the whole block was
      // handed to the socket; the client may not have read it yet.
      s_.body_bytes += want;
      if (cut_now) {
        // Read by the destructor: either a reset or an orderly close follows the cut.
        reset_ = reply.reset;
        return false;
      }
    }
    if (reply.chunked > 0 && !send_body("0\r\n\r\n", reply)) return false;
    reset_ = reply.reset;
    return keep;
  }

  // The slice a "Range: bytes=a-b" (or "bytes=a-") request asks for.
  static fake_reply ranged(const fake_request& request, fake_reply reply) {
    const std::string range = request.header("Range");
    unsigned long long first = 0, last = 0;
    char dash = 0;
    // A missing header, another unit or a suffix range such as "bytes=-5" yields fewer than two
    // fields, and the reply goes out whole with its scripted status.
    const int n = std::sscanf(range.c_str(), "bytes=%llu%c%llu", &first, &dash, &last);
    if (n < 2 || dash != '-' || reply.filler == fake_endless) return reply;
    // The content is the body followed by the filler.
    const uint64_t body_size = reply.body.size();
    const uint64_t size = body_size + reply.filler;
    // An open end or one past the content is clamped to the last byte. For empty content this
    // wraps around, but the next test then refuses every range, as first >= 0 holds.
    if (n == 2 || last >= size) last = size - 1;
    if (first >= size || first > last) {
      reply.status = 416;
      reply.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
      reply.body.clear();
      reply.filler = 0;
      return reply;
    }
    reply.status = 206;
    reply.headers.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" +
                                                    std::to_string(last) + "/" + std::to_string(size));
    // Body of 10, filler of 5 and "bytes=8-12": the size is 15, the body part is bytes 8 and 9,
    // and the filler part below is 13 - 10 = 3 bytes.
    reply.body = first < body_size ? reply.body.substr(size_t(first), size_t(std::min<uint64_t>(last + 1, body_size) - first))
                                   : std::string();
    // The filler part starts at the later of `first` and the body's end; a range that lies within
    // the body gets none.
    reply.filler = last + 1 > std::max<uint64_t>(first, body_size) ? last + 1 - std::max<uint64_t>(first, body_size) : 0;
    return reply;
  }

  // Sends wire bytes, dripped when the reply asks for it: piece n goes out
  // n drip periods after the first, so that a piece sent late (a busy
  // machine) does not hold back the ones after it, and the drip keeps its
  // rate, never more.
  bool send_body(const std::string& bytes, const fake_reply& reply) {
    if (reply.drip_bytes == 0) return send_all(bytes);
    // The clock starts anew with each call, so due times are relative to this block and not to the
    // whole reply.
    const auto first = std::chrono::steady_clock::now();
    const auto due = [&](size_t piece) { return first + piece * std::chrono::milliseconds(reply.drip_ms); };
    size_t piece = 0;
    for (size_t at = 0; at < bytes.size(); at += reply.drip_bytes, ++piece) {
      if (at > 0 && !pause_until(due(piece))) return false;
      if (!send_all(bytes.data() + at, std::min(reply.drip_bytes, bytes.size() - at))) return false;
    }
    // Waits out the last piece's period too, so the next block does not follow at once. 10 bytes
    // dripped 4 per 5 ms leave at 0, 5 and 10 ms, and the call returns at 15 ms.
    return pause_until(due(piece));
  }

  // A reference is enough: the fake's destructor joins this connection's thread before it lets go
  // of the state.
  fake_service::state& s_;
  int fd_;
  int serial_;
  bool reset_ = false;
  std::string in_;
};

}  // namespace

void fake_service::state::accept_loop() {
  for (;;) {
    pollfd fds[2] = {{stop_fd, POLLIN, 0}, {listen_fd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents) return;
    // The listening socket is non-blocking, so a client that left between poll and accept cannot
    // hang the loop. The accepted socket must be non-blocking too, or send and recv would block
    // where no stop reaches them.
    const int fd = accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) continue;
    const int one = 1;
    // Sends small writes at once; otherwise the kernel could merge dripped pieces while it waits
    // for acknowledgements.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::lock_guard<std::mutex> lock(mutex);
    const int serial = ++accepted;
    // Counted before the thread starts, so its decrement at the end cannot come first.
    ++open;
    changed.notify_all();
    connections.emplace_back([this, fd, serial] {
      // The temporary is destroyed at the end of this statement, which closes the socket before
      // `open` goes down. The lock is taken only afterwards, so that serving does not hold it.
      connection(*this, fd, serial).run();
      std::lock_guard<std::mutex> lock(mutex);
      --open;
      changed.notify_all();
    });
  }
}

fake_service::fake_service(uint16_t port) : state_(std::make_shared<state>()) {
  state& s = *state_;
  s.stop_fd = eventfd(0, EFD_CLOEXEC);
  s.listen_fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int one = 1;
  setsockopt(s.listen_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Port 0 lets the kernel choose a free port, which getsockname reads back below.
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (s.stop_fd < 0 || s.listen_fd < 0 ||
      bind(s.listen_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(s.listen_fd, 128) != 0 ||
      getsockname(s.listen_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    // The text is taken before the close calls, which may change errno. The destructor does not
    // run after a throwing constructor, so the descriptors are closed here.
    const std::string why = std::strerror(errno);
    if (s.listen_fd >= 0) close(s.listen_fd);
    if (s.stop_fd >= 0) close(s.stop_fd);
    throw std::runtime_error("fake service cannot listen: " + why);
  }
  s.port = ntohs(address.sin_port);
  s.acceptor = std::thread([&s] { s.accept_loop(); });
}

fake_service::~fake_service() {
  state& s = *state_;
  // Nobody reads the eventfd, so it stays readable and one write reaches every thread that polls
  // it.
  const uint64_t one = 1;
  (void)!write(s.stop_fd, &one, sizeof one);
  // The acceptor goes first: after this join no new connection thread can be added to the list.
  s.acceptor.join();
  std::vector<std::thread> connections;
  {
    // The threads are joined outside the lock, because each takes the mutex once more to lower
    // `open`. Holding it while joining would deadlock.
    std::lock_guard<std::mutex> lock(s.mutex);
    connections.swap(s.connections);
  }
  for (auto& t : connections) t.join();
  close(s.listen_fd);
  close(s.stop_fd);
}

uint16_t fake_service::port() const { return state_->port; }
std::string fake_service::host() const { return "127.0.0.1:" + std::to_string(port()); }
std::string fake_service::url(const std::string& target) const { return "http://" + host() + target; }

void fake_service::on(const std::string& method, const std::string& path, std::vector<fake_reply> replies) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  auto& routes = state_->routes;
  for (size_t i = 0; i < routes.size(); ++i) {
    if (routes[i].method == method && routes[i].path == path) {
      // A known route keeps its place in the search order and starts again at its first reply. A
      // new one goes to the back, where it is tried first.
      routes[i].replies = std::move(replies);
      state_->next_reply[i] = 0;
      return;
    }
  }
  routes.push_back({method, path, std::move(replies)});
  state_->next_reply.push_back(0);
}

void fake_service::set_script(std::vector<fake_route> routes) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // All counters restart, also for routes that were in the previous script.
  state_->next_reply.assign(routes.size(), 0);
  state_->routes = std::move(routes);
}

void fake_service::set_listener(std::function<void(const fake_request&)> listener) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // A call already under way works on its own copy, so the previous listener may still be running
  // when this returns.
  state_->listener = std::move(listener);
}

std::vector<fake_request> fake_service::requests() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->requests;
}

size_t fake_service::request_count() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->requests.size();
}

bool fake_service::wait_for_requests(size_t count, std::chrono::milliseconds deadline) const {
  std::unique_lock<std::mutex> lock(state_->mutex);
  // Requests are recorded before they are answered, so true does not mean that the replies have
  // gone out.
  return state_->changed.wait_for(lock, deadline, [&] { return state_->requests.size() >= count; });
}

int fake_service::connections_accepted() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->accepted;
}

int fake_service::connections_open() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->open;
}

bool fake_service::wait_for_connections_open(int count, std::chrono::milliseconds deadline) const {
  std::unique_lock<std::mutex> lock(state_->mutex);
  // Waits for exactly `count`, not for at least that many; 0 waits until the sockets accepted so
  // far are closed.
  return state_->changed.wait_for(lock, deadline, [&] { return state_->open == count; });
}

uint64_t fake_service::body_bytes_sent() const { return state_->body_bytes.load(); }

}  // namespace velor_test
