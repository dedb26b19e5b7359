#pragma once
// The HTTP control server: engine text commands as GET requests on
// 127.0.0.1 at the engine's control port (from zorvi::config::command_port
// upward, skipping busy ports). The request path, without its "/" and
// percent-decoded, is the command line; the interpreter's output is the
// plain-text reply. A request that a web page could have made (a Host other
// than this server's, an Origin, a cross-site fetch, a browser's request not
// typed in by its user) gets no answer, so that no page in a browser can
// drive the player.
//
// Threads: accepts, requests and replies run on the pool's service number 0;
// start and stop may be called from any thread.
#include "PlayCore/ffmpeg/net/http_connection.h"
#include "commons/iosm.h"
#include "commons/module.h"
#include "commons/singleton.h"
#include "platform/net/socket_owner.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <unistd.h>

namespace zorvi {

class http_command_sink : public qel::common::Module, public qel::common::Singleton<http_command_sink> {
 public:
  // Stop it before its pool stops: its acceptor lives on the pool.
  http_command_sink() = default;

  using qel::common::Module::init;
  // Only from FINISHED (else -1): names the module "http_cmd_sink". 0.
  virtual int init();
  // From INITIALIZED: with the control channel on (zorvi::config::edbg),
  // listens (-1 when no port can be used). 0.
  int start() override;
  // Closes the acceptor. 0.
  int stop(int flags = 0) override;
  int fini() override;

  // Opens the acceptor on the first free port and accepts. 0 or -1.
  int listen();

  // Whether a request may be answered: no Origin header, no Sec-Fetch-Site
  // other than "none", a Host and a Referer (when there are) that name this
  // server: "127.0.0.1:<port>" or "localhost:<port>", and, from a browser
  // (a User-Agent starting with "Mozilla/"), "Sec-Fetch-Site: none".
  static bool from_local_program(const http_parser::header_map& headers, uint16_t port);

  // Set by the owner before start.
  zvcommon::iosm* pool = nullptr;
  // The user whose programs are answered: the one the engine runs as (a
  // test may pose as another).
  uid_t answered_user = geteuid();

  // The listening port, 0 while closed.
  uint16_t port() const { return listening_port; }

 protected:
  // One accept into `socket`; `done` runs on the service's thread. The seam
  // where a test makes accepts fail.
  virtual void async_accept(boost::asio::ip::tcp::socket& socket,
                            std::function<void(const boost::system::error_code&)> done);

 private:
  void accept_next();
  void handle_accept(http_connection::pointer connection, const boost::system::error_code& error);
  void handle_request(const boost::system::error_code& error, http_connection::pointer connection);
  void on_sent(const boost::system::error_code& error, size_t bytes, http_connection::pointer connection);
  void close_acceptor();

  // The pool's service number 0 while listening.
  std::atomic<boost::asio::io_context*> io{nullptr};
  // Made by listen, used and destroyed on io's thread.
  std::unique_ptr<boost::asio::ip::tcp::acceptor> acceptor;
  std::unique_ptr<boost::asio::steady_timer> retry_timer;  // the next accept after a failed one
  // Opened by listen, while descriptors are there: checking a peer then
  // takes none beyond the connection's own. Used and closed on io's thread.
  platform::socket_owner_lookup peer_owners;
  boost::asio::ip::tcp::endpoint endpoint;
  std::atomic<uint16_t> listening_port{0};
};

}  // namespace zorvi
