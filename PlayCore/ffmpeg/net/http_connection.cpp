/*
 * Runs one HTTP exchange over a TCP socket, as client or as server. A client queues its request
 * with enqueue; start then resolves the host, races connects to its addresses, writes the queue
 * and reads until the parser has the reply, and a redirect resets the object and starts again. A
 * server is driven by read and sends its queue once a request is parsed. Completion handlers hold
 * a shared_ptr to the connection, so one must own it. Raising flags_.closing before callback
 * closes the connection once the owner returns, and closed_ turns away handlers that still arrive.
 */
#include "PlayCore/ffmpeg/net/http_connection.h"
#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/core/engine_log.h"

#include "PlayCore/ffmpeg/net/url_parts.h"
#include "PlayCore/ffmpeg/net/address_memory.h"
#include "PlayCore/ffmpeg/net/dns_resolver.h"
#include "PlayCore/ffmpeg/net/net_log.h"
#include "PlayCore/ffmpeg/net/zorvi_error.h"
#include "commons/log_manager.h"

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/system/system_error.hpp>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace zorvi {

namespace pt = boost::posix_time;
using boost::asio::ip::tcp;
using boost::system::error_code;
using qel::common::LM_DEBUG;
using qel::common::LM_ERROR;
using qel::common::LM_INFO;

namespace {

pt::ptime now() { return pt::microsec_clock::universal_time(); }

// A negative number gives an infinite time-out and 0 a zero one; expires rejects both, so -1 and 0
// never fire while 5 fires after five seconds.
pt::time_duration timeout_from_seconds(int seconds) {
  return seconds < 0 ? pt::time_duration(pt::pos_infin) : pt::seconds(seconds);
}

// Expires: finite and at least one whole second. "None" (infinite) is in
// force too but never expires, so nothing needs arming for it.
bool expires(const pt::time_duration& timeout) { return !timeout.is_special() && timeout.total_seconds() > 0; }

// A special start time means the clock is not running. The limit itself counts as passed: activity
// at 10:00:00 with a 30 s time-out passes at 10:00:30.
bool passed(const pt::ptime& since, const pt::time_duration& timeout, const pt::ptime& at) {
  return !since.is_special() && expires(timeout) && since + timeout <= at;
}

// Holds a flag raised for a scope, whatever way the scope is left.
class raised_while {
 public:
  explicit raised_while(bool& flag) : flag_(flag) { flag_ = true; }
  ~raised_while() { flag_ = false; }
  raised_while(const raised_while&) = delete;
  raised_while& operator=(const raised_while&) = delete;

 private:
  bool& flag_;
};

unsigned long socket_tag(const void* socket) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(socket)); }

}  // namespace

// The infinite times mark clocks that have not begun, and zero time-outs never expire, so a new
// client is unsupervised until a time-out is set. No socket exists yet: the winning connect
// attempt becomes socket_.
http_connection::http_connection(boost::asio::io_context& io, bool whole_body, callback_type on_connect,
                                 callback_type on_data, std::shared_ptr<http_parser> parser)
    : io_(&io),
      receive_(new buffer()),
      parser_(std::move(parser)),
      on_data_(std::move(on_data)),
      on_connect_(std::move(on_connect)),
      timer_(io),
      stagger_(io),
      resolver_(io),
      connect_started_(pt::pos_infin),
      last_activity_(pt::pos_infin),
      idle_timeout_(pt::seconds(0)),
      connect_timeout_(pt::seconds(0)) {
  flags_.whole_body = whole_body;
  flags_.read_size = default_read_size;
}

// Delegates without an on_connect callback; on the server side callback sends errors and requests
// alike to on_data_, and on_sent_ hears of a written reply. The socket is made here because no
// connect attempt will supply one.
http_connection::http_connection(boost::asio::io_context& io, callback_type on_data, sent_callback_type on_sent,
                                 std::shared_ptr<http_parser> parser, bool whole_body)
    : http_connection(io, whole_body, callback_type(), std::move(on_data), std::move(parser)) {
  on_sent_ = std::move(on_sent);
  server_side_ = true;
  socket_.reset(new tcp::socket(io));
  // A client that connects and says nothing must not hold the server's
  // connection for ever.
  idle_timeout_ = pt::seconds(server_idle_timeout_seconds);
}

http_connection::~http_connection() = default;

int http_connection::enqueue(const http_output& buffers) {
  if (buffers.empty()) return err_refused;
  pending_.insert(pending_.end(), buffers.begin(), buffers.end());
  return 0;
}

void http_connection::set_connect_timeout(int seconds) { connect_timeout_ = timeout_from_seconds(seconds); }

void http_connection::set_idle_timeout(int seconds) { idle_timeout_ = timeout_from_seconds(seconds); }

// Creates an unopened socket on first use. A client that connects afterwards gets a different
// socket object, so the reference must not be kept across start.
tcp::socket& http_connection::socket() {
  if (!socket_) socket_.reset(new tcp::socket(*io_));
  return *socket_;
}

// Keeps an exception from leaving a handler, where it would come out of io_context::run and end
// the thread's event loop. Each kind becomes an error code, so the owner hears of it like any
// other failure.
template <class Body>
void http_connection::guarded(const char* where, Body&& body) {
  try {
    body();
  } catch (const boost::system::system_error& e) {
    fail_on_exception(where, e.code(), e.what());
  } catch (const std::bad_alloc& e) {
    fail_on_exception(where, boost::system::errc::make_error_code(boost::system::errc::not_enough_memory), e.what());
  } catch (const std::exception& e) {
    fail_on_exception(where, boost::system::errc::make_error_code(boost::system::errc::io_error), e.what());
  } catch (...) {
    fail_on_exception(where, boost::system::errc::make_error_code(boost::system::errc::io_error), "unknown");
  }
}

void http_connection::fail_on_exception(const char* where, const error_code& ec, const char* what) {
  NET_LOG(LM_ERROR, "http_connection::%s: exception: %s\n", where, what);
  if (closed_) return;
  flags_.closing = true;
  // An owner callback that threw is not called again.
  if (!in_callback_) {
    try {
      callback(ec);
    } catch (...) {
      NET_LOG(LM_ERROR, "http_connection::%s: the owner's callback threw\n", where);
    }
  }
  // A throw skipped the line that lowers this flag; left raised, it would silence the report of a
  // later exception.
  in_callback_ = false;
  if (!closed_) close(true, false);
}

// Outcomes reach the owner from handlers run by the I/O service, never from inside this call.
int http_connection::start(const std::string& host, uint16_t port, const boost::asio::ip::address& local) {
  if (host.empty() || port == 0) return err_refused;
  host_ = host;
  port_ = port;
  local_ = local;
  auto self = shared_from_this();
  // Tries the local address before any look-up, so that an unusable one is reported at once and
  // not as a failure of the remote addresses. Port 0 lets the system pick; connect binds each
  // attempt's own socket again.
  if (!local.is_unspecified()) {
    error_code ec;
    socket_.reset(new tcp::socket(*io_));
    socket_->open(local.is_v4() ? tcp::v4() : tcp::v6(), ec);
    if (!ec) socket_->bind(tcp::endpoint(local, 0), ec);
    if (ec) {
      flags_.closing = true;
      boost::asio::post(*io_, [self, ec] { self->guarded("callback", [&] { self->callback(ec); }); });
      return err_failed;
    }
  }
  endpoints_.clear();
  tried_ = 0;
  resolved_name_.clear();
  error_code literal_error;
  // A host that is already an IP address needs no look-up, and resolved_name_ stays empty, which
  // keeps it out of the remembered connect starts.
  const boost::asio::ip::address literal = boost::asio::ip::make_address(host, literal_error);
  if (!literal_error) {
    endpoints_.emplace_back(literal, port);
    next_endpoint_ = 0;
    boost::asio::post(*io_, [self] {
      if (!self->closed_) self->guarded("connect_next", [&] { self->connect_or_fail(); });
    });
    return 0;
  }
  async_resolve_host(resolver_, host, port, [self](const error_code& ec, tcp::resolver::results_type results) {
    self->guarded("resolve", [&] { self->resolve(ec, std::move(results)); });
  });
  return 0;
}

// Closing cancels the look-up, but its handler still runs; closed_ turns it away before endpoints_
// is touched. An empty result counts as a failed look-up, which also keeps front and begin below
// valid.
void http_connection::resolve(const error_code& ec, tcp::resolver::results_type results) {
  if (closed_) return;
  if (!ec) {
    for (const auto& entry : results) endpoints_.push_back(entry.endpoint());
  }
  if (ec || endpoints_.empty()) {
    flags_.closing = true;
    callback(make_zorvi_error(zorvi_errc::could_not_resolve));
    return;
  }
  // The name as it was looked up, for where its next connection starts.
  resolved_name_ = results.begin()->host_name();
  next_endpoint_ = connect_start(resolved_name_, endpoints_.front().port(), endpoints_);
  std::string line = "'" + host_ + "' resolved as:";
  for (const auto& endpoint : endpoints_)
    line += " " + endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
  NET_LOG(LM_INFO, "%s\n", line.c_str());
  connect_or_fail();
}

// Walks endpoints_ as a ring: with three addresses and a start at 2 it tries 2, 0, 1, and then
// tried_ is 3 and the call is refused. The index moves on before connect, so a refused address is
// not tried again.
int http_connection::connect_next() {
  if (endpoints_.empty() || tried_ >= endpoints_.size()) return err_refused;
  const size_t index = next_endpoint_;
  next_endpoint_ = (next_endpoint_ + 1) % endpoints_.size();
  ++tried_;
  return connect(endpoints_[index], index);
}

// Passes over addresses that connect refuses outright and stops at the first attempt started; its
// handler or the stagger timer comes back here for the next.
void http_connection::connect_or_fail() {
  while (tried_ < endpoints_.size()) {
    if (connect_next() == 0) return;
  }
  // An attempt under way may still answer.
  if (!attempts_.empty()) return;
  give_up_connecting();
}

// The list is emptied before the closed sockets' handlers run, so handle_connect no longer finds
// their attempts and drops them. next_endpoint_ is by now the address after the last one tried.
void http_connection::give_up_connecting() {
  error_code ignored;
  for (const connect_attempt& a : attempts_) a.socket->close(ignored);
  attempts_.clear();
  stagger_.cancel(ignored);
  // A later connection to the name goes on from here.
  if (!resolved_name_.empty()) {
    remember_connect_start(resolved_name_, endpoints_.front().port(), next_endpoint_, endpoints_[next_endpoint_]);
  }
  flags_.closing = true;
  callback(make_zorvi_error(zorvi_errc::could_not_connect));
}

int http_connection::connect(const tcp::endpoint& endpoint, size_t index) {
  if (endpoint.port() == 0 || endpoint.address().is_unspecified()) return err_refused;
  // Each attempt gets a new socket of the endpoint's own family; the
  // attempts already under way go on.
  std::shared_ptr<tcp::socket> attempt(new tcp::socket(*io_));
  error_code ec;
  attempt->open(endpoint.protocol(), ec);
  if (!ec && !local_.is_unspecified()) attempt->bind(tcp::endpoint(local_, 0), ec);
  // Listed before the result can arrive, even after a failed open, because handle_connect ignores
  // a socket it does not find here.
  attempts_.push_back({attempt, index});
  auto self = shared_from_this();
  auto done = [self, attempt](const error_code& result) {
    self->guarded("handle_connect", [&] { self->handle_connect(result, attempt); });
  };
  // Posted rather than called: a direct call would run handle_connect, and through it the next
  // attempt, inside this one.
  if (ec)
    boost::asio::post(*io_, [done, ec] { done(ec); });
  else
    attempt->async_connect(endpoint, done);
  const pt::ptime started = now();
  // A finite value tells handle_timer that a connect is under way; the first attempt's time is
  // kept. The idle clock is stopped below, so only the connect time-out runs meanwhile.
  if (connect_started_.is_special()) connect_started_ = started;
  last_activity_ = pt::pos_infin;
  NET_LOG(LM_INFO, "[0x%08lx]Connect to %s:%u nth %d\n", socket_tag(attempt.get()),
          endpoint.address().to_string().c_str(), endpoint.port(), connect_attempts_);
  // One connect time-out covers every address tried: the first attempt sets
  // the deadline.
  if (expires(connect_timeout_) && connect_deadline_.is_special()) {
    connect_deadline_ = started + connect_timeout_;
    arm_timer(connect_timeout_, 1000);
  }
  // An address that stays silent does not hold up the next one: it gets its
  // attempt after a short while, beside this one.
  if (tried_ < endpoints_.size()) {
    stagger_.expires_from_now(pt::milliseconds(connect_stagger_ms));
    stagger_.async_wait([self](const error_code& e) {
      if (e == boost::asio::error::operation_aborted) return;
      self->guarded("connect_next", [&] {
        if (!self->closed_ && !self->flags_.closing && !self->attempts_.empty()) self->connect_or_fail();
      });
    });
  }
  ++connect_attempts_;
  return 0;
}

void http_connection::handle_connect(const error_code& ec, std::shared_ptr<tcp::socket> socket) {
  if (closed_) return;
  auto attempt = std::find_if(attempts_.begin(), attempts_.end(),
                              [&](const connect_attempt& a) { return a.socket == socket; });
  if (socket && attempt == attempts_.end()) return;  // an attempt that was given up
  ENGINE_LOG(log_debug | log_debug_channel, "ec=%s", ec.message().c_str());
  NET_LOG(LM_INFO, "http_connection::handle_connect [0x%08lx] ec %d %s\n", socket_tag(socket.get()), ec.value(),
          ec.message().c_str());
  if (!socket) {
    // The connect time-out: every attempt under way is given up.
    give_up_connecting();
    return;
  }
  if (ec) {
    error_code ignored;
    attempt->socket->close(ignored);
    attempts_.erase(attempt);
    // The next resolved address gets its attempt at once while the connect
    // time-out lasts; then the failure is reported.
    if (tried_ < endpoints_.size() && now() < connect_deadline_) {
      stagger_.cancel(ignored);
      connect_or_fail();
      return;
    }
    if (attempts_.empty()) give_up_connecting();
    return;
  }
  // The first address that answers wins; the others are dropped.
  socket_ = socket;
  if (!resolved_name_.empty())
    remember_connect_start(resolved_name_, endpoints_.front().port(), attempt->index, endpoints_[attempt->index]);
  error_code ignored;
  stagger_.cancel(ignored);
  for (const connect_attempt& a : attempts_)
    if (a.socket != socket) a.socket->close(ignored);
  attempts_.clear();
  connect_started_ = pt::pos_infin;
  error_code option_error;
  socket_->non_blocking(false, option_error);
  if (!option_error) socket_->set_option(tcp::no_delay(true), option_error);
  if (!option_error) socket_->set_option(boost::asio::socket_base::linger(false, 0), option_error);
  if (on_connect_) {
    // Called through a copy, since close, which the owner may call inside, empties on_connect_
    // while it runs. The request is written only afterwards, so the owner can still enqueue here.
    callback_type connected = on_connect_;
    in_callback_ = true;
    connected(ec, shared_from_this());
    in_callback_ = false;
    if (closed_) return;
  }
  write_all(false);
}

void http_connection::write_all(bool server_reply) {
  std::vector<boost::asio::const_buffer> gather;
  gather.reserve(pending_.size());
  for (const auto& piece : pending_) gather.push_back(piece->data());
  auto self = shared_from_this();
  // The pending buffers stay queued (and alive) while they are written.
  boost::asio::async_write(*socket_, gather, [self, server_reply](const error_code& ec, size_t bytes) {
    if (server_reply)
      self->guarded("handle_write_completed", [&] { self->handle_write_completed(ec, bytes); });
    else
      self->guarded("handle_write", [&] { self->handle_write(ec, bytes); });
  });
}

void http_connection::handle_write(const error_code& ec, size_t bytes) {
  NET_LOG(LM_DEBUG, "http_connection::handle_write err %d msg %s bytes_transferred %zu bytes\n", ec.value(),
          ec.message().c_str(), bytes);
  if (ec == boost::asio::error::operation_aborted || closed_) return;
  if (ec) {
    NET_LOG(LM_INFO, "http_connection::handle_write: error=%s\n", ec.message().c_str());
    flags_.closing = true;
    callback(ec);
    return;
  }
  last_activity_ = now();
  for (const auto& piece : pending_) {
    const auto text = piece->data();
    NET_LOG(LM_INFO, "handle_write: %.*s", static_cast<int>(std::min<size_t>(text.size(), 1024)),
            static_cast<const char*>(text.data()));
  }
  if (!make_receive_buffer()) return;
  start_read();
}

bool http_connection::make_receive_buffer() {
  if (receive_) return true;
  receive_.reset(new (std::nothrow) buffer());
  return static_cast<bool>(receive_);
}

void http_connection::start_read() {
  // The parser may swap or grow the receive buffer while it runs, so a read
  // asked for from a callback in the parse loop waits until the loop is done.
  if (parsing_) {
    read_wanted_ = true;
    return;
  }
  read_wanted_ = false;
  // An owner may ask for more (read) while the connection reads on by itself.
  if (reading_ || held_) return;
  reading_ = true;
  auto self = shared_from_this();
  socket_->async_read_some(receive_->prepare(static_cast<size_t>(flags_.read_size)),
                           [self](const error_code& ec, size_t bytes) {
                             self->guarded("handle_read", [&] { self->handle_read(ec, bytes); });
                           });
}

// Stops the next read, not the one in flight, whose bytes are still parsed and passed on. With
// nothing being read, TCP flow control slows the peer down.
void http_connection::hold_reading() {
  if (closed_ || held_) return;
  held_ = true;
  NET_LOG(LM_DEBUG, "http_connection::hold_reading [0x%08lx]\n", socket_tag(socket_.get()));
}

// Works in a posted step, so it may be called from inside a callback; of two calls in a row the
// second finds held_ lowered and does nothing.
void http_connection::resume_reading() {
  if (closed_) return;
  auto self = shared_from_this();
  boost::asio::post(*io_, [self] {
    if (self->closed_ || !self->held_) return;
    self->guarded("resume_reading", [&] {
      self->held_ = false;
      // Time spent held must not count as idle.
      self->last_activity_ = now();
      NET_LOG(LM_DEBUG, "http_connection::resume_reading [0x%08lx]\n", socket_tag(self->socket_.get()));
      if (!self->parser_->body().empty()) self->callback(error_code());
      const bool message_over = self->parser_->is_finished() || self->parser_->is_erroneous();
      if (!self->closed_ && !self->held_ && !self->flags_.closing && !message_over) self->read();
    });
  });
}

// Restarts the idle clock and its timer. Called from a callback in the parse loop, it only notes
// the wish through start_read, and handle_read begins the read afterwards. Exceptions become
// err_failed, since the caller need not be inside guarded.
int http_connection::read() {
  if (closed_) return err_refused;
  try {
    last_activity_ = now();
    if (!make_receive_buffer()) return err_failed;
    start_read();
    if (expires(idle_timeout_)) arm_timer(idle_timeout_, 1000);
  } catch (const std::exception& e) {
    NET_LOG(LM_ERROR, "http_connection::read: exception: %s\n", e.what());
    return err_failed;
  }
  return 0;
}

void http_connection::handle_read(const error_code& ec, size_t bytes) {
  reading_ = false;
  NET_LOG(LM_DEBUG, "http_connection::handle_read err %d msg %s bytes_transferred %zu bytes\n", ec.value(),
          ec.message().c_str(), bytes);
  if (!ec && !closed_) receive_->commit(bytes);
  if (bytes_received_ == 0 && bytes > 0 && !ec && !closed_) {
    const auto unread = receive_->data();
    const std::string text(static_cast<const char*>(unread.data()) + unread.size() - bytes, bytes);
    size_t end = text.find("\n\n");
    if (end == std::string::npos) end = text.find("\r\n\r\n");
    NET_LOG(LM_INFO, "http_connection: response(%s header) %s\n", end != std::string::npos ? "full" : "partial",
            text.substr(0, end).c_str());
  }
  bytes_received_ += static_cast<int64_t>(bytes);
  if (bytes_received_ <= 262144)
    NET_LOG(LM_INFO, "http_connection: recv bytes %zu, total bytes %lld\n", bytes,
            static_cast<long long>(bytes_received_));
  // A read has completed, so an idle time-out from now on is reported as such and not as a failed
  // connect.
  retry_allowed_ = false;
  if (ec == boost::asio::error::operation_aborted || closed_) return;
  if (ec) {
    if (ec != boost::asio::error::eof && ec != boost::asio::error::shut_down)
      NET_LOG(LM_INFO, "http_connection::handle_read: err=%s\n", ec.message().c_str());
    flags_.closing = true;
    // A reply body without a length ends where the peer closes: that end
    // is its success.
    if (ec == boost::asio::error::eof && parser_->end_of_stream(flags_, receive_)) {
      if (!redirect()) callback(error_code());
      return;
    }
    callback(ec);
    return;
  }
  last_activity_ = now();
  // The inner scope lowers parsing_ before start_read, which would otherwise only note the wish;
  // lowering it by destructor covers an exception from the parser or the owner as well.
  bool read_on = false;
  {
    raised_while parsing(parsing_);
    read_on = parse_received();
  }
  if (!closed_ && (read_on || read_wanted_)) start_read();
}

// Returns whether to read on. consume gives true for a complete message, false for an invalid one,
// and indeterminate, which fails both tests, when more bytes are needed.
bool http_connection::parse_received() {
  for (;;) {
    const boost::tribool result = parser_->consume(flags_, receive_);
    if (result) {
      // After a redirect the parser and buffer belong to the new exchange, so reading must not go
      // on here; it resumes once the new request is written.
      if (redirect()) return false;
      callback(error_code());
      if (closed_) return false;
      // A server answers one request per connection.
      if (server_side_) {
        write_pending();
        return false;
      }
      // Bytes left over are parsed as a further message; with none, the next read waits until the
      // owner asks for it.
      if (receive_->size() > 0) continue;
      return false;
    }
    if (!result) {
      flags_.closing = true;
      callback(make_zorvi_error(zorvi_errc::invalid_response));
      return false;
    }
    if (!flags_.whole_body && flags_.body_ready && !parser_->body().empty()) {
      // The body of a reply that is followed is not the owner's.
      host_port followed;
      if (redirect_target(followed)) {
        parser_->body().clear();
      } else {
        callback(error_code());
        if (closed_) return false;
      }
    }
    return !flags_.closing;
  }
}

void http_connection::write_pending() {
  if (pending_.empty() || closed_ || flags_.closing || writing_) return;
  writing_ = true;
  write_all(true);
}

void http_connection::handle_write_completed(const error_code& ec, size_t bytes) {
  writing_ = false;
  if (ec == boost::asio::error::operation_aborted || closed_) return;
  if (ec) {
    NET_LOG(LM_INFO, "http_connection::handle_write_completed: error=%s\n", ec.message().c_str());
    flags_.closing = true;
    callback(ec);
    return;
  }
  last_activity_ = now();
  pending_.clear();
  if (on_sent_) {
    sent_callback_type sent = on_sent_;
    in_callback_ = true;
    sent(ec, bytes, shared_from_this());
    in_callback_ = false;
  }
  flags_.closing = true;
  NET_LOG(LM_INFO, "http_connection::handle_write_completed\n");
  close(true, false);
}

// Codes 1 to 3 of the engine's own category are connect outcomes and go to on_connect_ on a
// client; the rest goes to on_data_. The call uses a copy, as close may empty the members during
// it. With closing raised the connection is closed afterwards, unless the owner did so already.
void http_connection::callback(const error_code& ec) {
  NET_LOG(LM_DEBUG, "http_connection::callback err %d msg %s\n", ec.value(), ec.message().c_str());
  const bool connect_outcome = ec.category() == get_zorvi_error_category() && ec.value() >= 1 && ec.value() <= 3;
  callback_type owner = connect_outcome && !server_side_ ? on_connect_ : on_data_;
  if (owner) {
    in_callback_ = true;
    owner(ec, shared_from_this());
    in_callback_ = false;
  }
  if (flags_.closing && !closed_) {
    NET_LOG(LM_INFO, "http_connection::callback close\n");
    close(true, false);
  }
}

// Ends the connection until a reset. closed_ is set first, because handlers cancelled below still
// run later and check it. Only the first call does the work; async postpones it to the I/O
// service, and force changes nothing here but the log line.
int http_connection::close(bool force, bool async) {
  if (closed_) return err_refused;
  NET_LOG(LM_DEBUG, "http_connection::close force %d async %d\n", force, async);
  if (async) {
    auto self = shared_from_this();
    boost::asio::post(*io_, [self, force] { self->close(force, false); });
    return 0;
  }
  NET_LOG(LM_INFO, "http_connection::close force %d async %d\n", force, 0);
  closed_ = true;
  idle_timeout_ = pt::seconds(0);
  connect_timeout_ = pt::seconds(0);
  last_activity_ = pt::pos_infin;
  connect_started_ = pt::pos_infin;
  connect_deadline_ = pt::pos_infin;
  error_code ignored;
  timer_.cancel(ignored);
  stagger_.cancel(ignored);
  for (const connect_attempt& a : attempts_) a.socket->close(ignored);
  attempts_.clear();
  resolver_.cancel();
  // Frees whatever the callbacks hold, which may be a reference back to this connection that would
  // keep both alive.
  on_data_ = nullptr;
  on_connect_ = nullptr;
  on_sent_ = nullptr;
  if (socket_) socket_->close(ignored);
  return 0;
}

// Makes the object ready for another start. Callbacks, time-outs and redirect_count_ stay as they
// are, so a chain of redirects keeps its owner and its limit.
void http_connection::reset() {
  if (socket_ && socket_->is_open()) socket_->close();  // a failure is raised to the caller
  host_.clear();
  port_ = 0;
  endpoints_.clear();
  next_endpoint_ = 0;
  tried_ = 0;
  boost::system::error_code ignored;
  for (const connect_attempt& a : attempts_) a.socket->close(ignored);
  attempts_.clear();
  stagger_.cancel(ignored);
  closed_ = false;
  connect_attempts_ = 0;
  connect_deadline_ = pt::pos_infin;
  flags_.body_ready = false;
  flags_.closing = false;
  flags_.keep_alive = false;
  retry_allowed_ = true;
  read_wanted_ = false;  // asked for on the socket just closed
  held_ = false;
  if (parser_) parser_->reset();
  pending_.clear();
  receive_.reset(new buffer());
  last_activity_ = pt::pos_infin;
  connect_started_ = pt::pos_infin;
  bytes_received_ = 0;
}

// Says whether the reply in the parser is to be followed, and where to, without changing the
// connection, so the parse loop can ask at each body part. Once redirect_limit is reached the 301
// or 302 itself goes to the owner, which ends a redirect loop.
bool http_connection::redirect_target(host_port& target) const {
  if (!follow_redirects_ || server_side_ || !parser_ || redirect_count_ >= redirect_limit) return false;
  http_response_parser* reply = parser_->as_response_parser();
  if (!reply || !reply->header_done()) return false;
  if (reply->status_code() != 301 && reply->status_code() != 302) return false;
  error_code ec;
  target = parse_host_port(reply->get_header("Location"), ec);
  return !ec && !target.host.empty() && target.port != 0;
}

bool http_connection::redirect() {
  host_port target;
  if (!redirect_target(target)) return false;
  ++redirect_count_;
  http_output request;
  http_headers headers;
  const std::string path = target.path.empty() ? "/" : target.path;
  if (http_write_request(request, "GET", path, target.host, target.port, headers, false, nullptr) != 0) return false;
  NET_LOG(LM_INFO, "http_connection::redirect to %s:%u%s\n", target.host.c_str(), target.port, path.c_str());
  // The order matters: the target is taken from the reply before reset clears the parser, and the
  // request is queued after it, because reset empties pending_ too.
  reset();
  enqueue(request);
  return start(target.host, target.port, boost::asio::ip::address()) == 0;
}

// Replaces any wait in progress, whose handler then sees operation_aborted. The first check comes
// after the given time, later ones every period: with a 10 s connect time-out, at 10 s and then
// each second.
void http_connection::arm_timer(const pt::time_duration& after, int period_ms) {
  timer_.expires_from_now(after);
  auto self = shared_from_this();
  timer_.async_wait([self, period_ms](const error_code& ec) {
    self->guarded("handle_timer", [&] { self->handle_timer(ec, period_ms); });
  });
}

void http_connection::handle_timer(const error_code& ec, int period_ms) {
  // A wait replaced by a newer one ends here; the newer one supervises.
  if (ec == boost::asio::error::operation_aborted) return;
  if (closed_ || flags_.closing) return;
  const pt::ptime at = now();
  if (!connect_started_.is_special() && at >= connect_deadline_)
    handle_connect(make_zorvi_error(zorvi_errc::conn_timeout), nullptr);
  if (closed_ || flags_.closing) return;
  // A held connection is quiet because its owner wants it so.
  if (!held_ && passed(last_activity_, idle_timeout_, at)) handle_connection_idle_timeout();
  if (period_ms > 0 && !flags_.closing && !closed_) arm_timer(pt::milliseconds(period_ms), period_ms);
}

// Until a read has completed, a client's silence counts as a failed connect while attempts are
// below the limit: the null socket leads to give_up_connecting, and the owner hears
// could_not_connect. Otherwise, and on a server, the idle error itself is reported.
void http_connection::handle_connection_idle_timeout() {
  if (!server_side_ && retry_allowed_ && connect_attempts_ < connect_attempt_limit_) {
    NET_LOG(LM_INFO, "http_connection::handle_connection_idle_timeout invoke handle_connect\n");
    handle_connect(make_zorvi_error(zorvi_errc::conn_idle_timeout), nullptr);
    return;
  }
  NET_LOG(LM_INFO, "http_connection::handle_connection_idle_timeout invoke callback\n");
  flags_.closing = true;
  callback(make_zorvi_error(zorvi_errc::conn_idle_timeout));
}

}  // namespace zorvi
