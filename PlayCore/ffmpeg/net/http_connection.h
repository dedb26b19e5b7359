#pragma once
// One asynchronous HTTP/1.1 exchange over one TCP socket, driven by completion
// handlers on one I/O service. Client side: resolve, connect (with a connect
// time-out), write the queued request, read and parse the reply, report to
// the owner. Server side: read one request, let the owner queue the reply,
// write it and close (with an idle time-out). Every handler holds the
// connection through shared_from_this, so it lives while an operation is
// pending; all of them run on the connection's I/O service, which is the
// only thread that may use it (close with async = true excepted).
//
// The owner hears of everything through two callbacks, each called with
// (error, connection):
//   connect callback (client only): connected (success), could_not_resolve,
//     could_not_connect (refused, failed or timed out on every address);
//   data callback: a body piece is ready or a message or chunk is complete
//     (success; a reply without a length completes when the peer closes),
//     invalid_response, conn_idle_timeout, and socket errors (end of stream
//     included, when it cuts a message short).
// After a callback that leaves the connection closing, it closes at once and
// calls nothing more. After a complete message or chunk it reads no further
// by itself; an owner that expects more calls read(). An owner that cannot
// take more for now holds the connection (hold_reading): it reads nothing
// until resumed, and the peer's sending waits on the socket's flow control.
#include "PlayCore/ffmpeg/net/buffer.h"
#include "PlayCore/ffmpeg/net/http_parser.h"
#include "PlayCore/ffmpeg/net/http_writer.h"
#include "PlayCore/ffmpeg/net/url_parts.h"

#include <boost/asio/deadline_timer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/noncopyable.hpp>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zorvi {

class http_connection : boost::noncopyable, public std::enable_shared_from_this<http_connection> {
 public:
  using pointer = std::shared_ptr<http_connection>;
  using callback_type = std::function<void(const boost::system::error_code&, pointer)>;
  using sent_callback_type = std::function<void(const boost::system::error_code&, size_t, pointer)>;

  // A server-side connection that sends nothing for this long is closed.
  static constexpr int server_idle_timeout_seconds = 10;
  static constexpr int default_read_size = 32768;
  static constexpr int redirect_limit = 5;
  // A name's next address is tried this long after the one before when
  // that one has not answered yet (both go on).
  static constexpr int connect_stagger_ms = 250;

  // Client side.
  http_connection(boost::asio::io_context& io, bool whole_body, callback_type on_connect, callback_type on_data,
                  std::shared_ptr<http_parser> parser);
  // Server side: the acceptor fills socket(), then read() starts.
  http_connection(boost::asio::io_context& io, callback_type on_data, sent_callback_type on_sent,
                  std::shared_ptr<http_parser> parser, bool whole_body);
  virtual ~http_connection();

  // Appends the buffers to the output written after connecting (client) or
  // after the request was handled (server). -1 for an empty list.
  int enqueue(const http_output& buffers);
  // Seconds; a negative value means none (never expires), 0 switches it off.
  void set_connect_timeout(int seconds);
  void set_idle_timeout(int seconds);
  // 301 and 302 replies are followed (at most redirect_limit times) instead
  // of being reported; off unless asked for.
  void set_follow_redirects(bool follow) { follow_redirects_ = follow; }

  // Starts towards host and port (a literal address is used as it is, a name
  // is resolved first), binding to `local` unless it is unspecified. -1 for
  // an empty host, port 0 or a failed bind, else 0.
  virtual int start(const std::string& host, uint16_t port, const boost::asio::ip::address& local);
  // Reads on (the server side starts here). -1 when closed or out of memory.
  virtual int read();
  // Closes now, or on the I/O service when `async` (from any thread). -1
  // when already closed. Pending handlers then return without a callback.
  virtual int close(bool force, bool async);
  // Back to the state before start, for the next request.
  virtual void reset();
  // The owner takes no more bytes for now: no read starts (the bytes read
  // already stay with the parser) and the idle time-out does not run.
  void hold_reading();
  // Reads on, on the I/O service: the owner first hears of the body the
  // parser still holds, as of a new piece.
  void resume_reading();
  bool is_held() const { return held_; }
  // Follows a 301 or 302 reply when allowed; true when a new request started.
  virtual bool redirect();

  // The current socket; on the server side the one the acceptor fills.
  boost::asio::ip::tcp::socket& socket();
  const std::shared_ptr<http_parser>& parser() const { return parser_; }
  bool is_closed() const { return closed_; }
  bool is_server_side() const { return server_side_; }
  const std::string& host() const { return host_; }
  uint16_t port() const { return port_; }
  int64_t bytes_received() const { return bytes_received_; }
  int connect_attempts() const { return connect_attempts_; }
  int redirect_count() const { return redirect_count_; }
  boost::posix_time::time_duration idle_timeout() const { return idle_timeout_; }
  boost::posix_time::time_duration connect_timeout() const { return connect_timeout_; }

 protected:
  // Completion handlers, bound through these virtual slots.
  virtual void resolve(const boost::system::error_code& ec, boost::asio::ip::tcp::resolver::results_type results);
  virtual void handle_timer(const boost::system::error_code& ec, int period_ms);
  virtual void handle_connect(const boost::system::error_code& ec,
                              std::shared_ptr<boost::asio::ip::tcp::socket> socket);
  virtual void handle_write(const boost::system::error_code& ec, size_t bytes);
  virtual void handle_write_completed(const boost::system::error_code& ec, size_t bytes);
  virtual void handle_read(const boost::system::error_code& ec, size_t bytes);
  // The one place that reports to the owner; closes afterwards when closing.
  virtual void callback(const boost::system::error_code& ec);
  void handle_connection_idle_timeout();

 private:
  // Where a 301 or 302 reply whose head was read is followed to; false when
  // it is not followed (not asked for, another status, no usable Location,
  // the limit reached).
  bool redirect_target(host_port& target) const;
  int connect_next();
  // Starts the next address; reports could_not_connect when none is left
  // to try and no attempt is under way.
  void connect_or_fail();
  int connect(const boost::asio::ip::tcp::endpoint& endpoint, size_t index);
  // Ends every attempt under way and reports could_not_connect.
  void give_up_connecting();
  void write_all(bool server_reply);
  void write_pending();
  void start_read();
  // Hands the received bytes to the parser and the owner; true when the
  // message needs more bytes and the connection reads on by itself.
  bool parse_received();
  void arm_timer(const boost::posix_time::time_duration& after, int period_ms);
  bool make_receive_buffer();
  // Runs a handler body; an exception is logged and ends the connection
  // with an error, never leaving the handler.
  template <class Body>
  void guarded(const char* where, Body&& body);
  void fail_on_exception(const char* where, const boost::system::error_code& ec, const char* what);

  boost::asio::io_context* io_;
  std::shared_ptr<buffer> receive_;
  std::deque<std::shared_ptr<boost::asio::streambuf>> pending_;
  std::shared_ptr<boost::asio::ip::tcp::socket> socket_;
  std::shared_ptr<http_parser> parser_;
  callback_type on_data_;
  callback_type on_connect_;
  sent_callback_type on_sent_;
  boost::asio::deadline_timer timer_;
  boost::asio::deadline_timer stagger_;  // starts the next address's attempt
  boost::asio::ip::tcp::resolver resolver_;
  boost::posix_time::ptime connect_started_;
  // When the connect time-out ends for every address; infinite until the
  // first attempt.
  boost::posix_time::ptime connect_deadline_{boost::posix_time::pos_infin};
  boost::posix_time::ptime last_activity_;
  boost::posix_time::time_duration idle_timeout_;
  boost::posix_time::time_duration connect_timeout_;
  // Whole-body mode, body ready, closing, keep-alive and the read size, shared
  // with the parser.
  http_connection_flags flags_;
  bool retry_allowed_ = true;
  bool follow_redirects_ = false;
  std::string host_;
  uint16_t port_ = 0;
  std::deque<boost::asio::ip::tcp::endpoint> endpoints_;
  size_t next_endpoint_ = 0;
  size_t tried_ = 0;  // addresses started since start
  std::string resolved_name_;  // the name the addresses came from; empty for a literal address
  // Connect attempts under way, each with its address's place in endpoints_.
  struct connect_attempt {
    std::shared_ptr<boost::asio::ip::tcp::socket> socket;
    size_t index;
  };
  std::vector<connect_attempt> attempts_;
  int redirect_count_ = 0;
  boost::asio::ip::address local_;
  std::atomic<bool> closed_{false};
  int connect_attempt_limit_ = 0;
  int connect_attempts_ = 0;
  int64_t bytes_received_ = 0;
  bool server_side_ = false;
  bool reading_ = false;      // a read is pending; never two at once
  bool parsing_ = false;      // handle_read is handing received bytes to the parser
  bool read_wanted_ = false;  // a read was asked for while parsing
  bool writing_ = false;      // a server reply is being written
  bool in_callback_ = false;  // an owner callback is running
  std::atomic<bool> held_{false};  // hold_reading: no read starts (read by the owner anywhere)
};

}  // namespace zorvi
