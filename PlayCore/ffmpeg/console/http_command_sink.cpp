#include "PlayCore/ffmpeg/console/http_command_sink.h"

#include "PlayCore/ffmpeg/console/command_render.h"
#include "PlayCore/ffmpeg/core/config.h"
#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/net/http_writer.h"
#include "PlayCore/ffmpeg/net/io_thread_call.h"
#include "PlayCore/ffmpeg/net/net_log.h"
#include "PlayCore/ffmpeg/net/peer_check.h"
#include "commons/log_manager.h"
#include "commons/percent_coding.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sstream>
#include <strings.h>

namespace zorvi {

namespace {

namespace ip = boost::asio::ip;

constexpr std::chrono::milliseconds accept_retry_delay{100};

bool same_name(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// The host part ("name:port") of an absolute URL; empty when it has none.
std::string url_authority(const std::string& url) {
  const size_t scheme_end = url.find("://");
  if (scheme_end == std::string::npos) return std::string();
  const size_t start = scheme_end + 3;
  const size_t end = url.find_first_of("/?#", start);
  return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

bool http_command_sink::from_local_program(const http_parser::header_map& headers, uint16_t port) {
  const std::string suffix = ":" + std::to_string(port);
  auto names_this_server = [&](const std::string& authority) {
    return authority == "127.0.0.1" + suffix || authority == "localhost" + suffix;
  };
  bool browser = false;
  bool typed_in = false;
  for (const auto& header : headers) {
    // Header names are kept as sent: a page must not slip past in another case.
    if (same_name(header.first, "Origin")) return false;
    if (same_name(header.first, "Sec-Fetch-Site") && header.second != "none") return false;
    if (same_name(header.first, "Host") && !names_this_server(header.second)) return false;
    // An older browser sends neither of the first two for an image or a
    // link of a foreign page, but names that page here.
    if (same_name(header.first, "Referer") && !names_this_server(url_authority(header.second))) return false;
    if (same_name(header.first, "User-Agent") && strncasecmp(header.second.c_str(), "Mozilla/", 8) == 0) browser = true;
    if (same_name(header.first, "Sec-Fetch-Site")) typed_in = true;  // "none": checked above
  }
  // A browser that names no page at all (a page without referrers, an
  // image on an https page, no fetch metadata) may still be running one:
  // only an address the user typed in it is answered.
  return !browser || typed_in;
}

int http_command_sink::init() {
  if (get_state() != FINISHED) return err_refused;
  set_state(INITIALIZING);
  set_name("http_cmd_sink");
  set_state(INITIALIZED);
  return 0;
}

int http_command_sink::start() {
  if (get_state() != INITIALIZED) return 0;
  set_state(STARTING);
  if (config::instance()->edbg != 0 && listen() != 0) return err_failed;
  set_state(STARTED);
  return 0;
}

int http_command_sink::stop(int) {
  if (get_state() == RUNNING) set_state(STOPPING);
  // Whatever start opened, also when the channel was switched off since.
  close_acceptor();
  set_state(STOPPED);
  return 0;
}

int http_command_sink::fini() {
  set_state(FINISHING);
  set_state(FINISHED);
  return 0;
}

int http_command_sink::listen() {
  if (!pool || !pool->get_io_service(0)) return err_refused;
  close_acceptor();
  boost::asio::io_context& service = *pool->get_io_service(0);
  try {
    acceptor = std::make_unique<ip::tcp::acceptor>(service);
    retry_timer = std::make_unique<boost::asio::steady_timer>(service);
  } catch (const std::exception& e) {
    // The service's first I/O object makes its event queue: no descriptor for it.
    NET_LOG(qel::common::LM_ERROR, "http_command_sink::listen: %s\n", e.what());
    acceptor.reset();
    return err_failed;
  }
  io = &service;
  if (!peer_owners.open())
    NET_LOG(qel::common::LM_WARNING, "http_command_sink::listen: no socket to check peers with yet: %s\n",
            std::strerror(errno));
  const uint16_t first = config::instance()->command_port;
  for (uint32_t port = first; first != 0 && port <= 65535; ++port) {
    boost::system::error_code ec;
    endpoint = ip::tcp::endpoint(ip::address_v4::loopback(), static_cast<uint16_t>(port));
    acceptor->open(ip::tcp::v4(), ec);
    // Without a socket (no descriptor left) no other port does better.
    if (ec) break;
    acceptor->set_option(boost::asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor->bind(endpoint, ec);
    if (!ec) acceptor->listen(boost::asio::socket_base::max_listen_connections, ec);
    if (ec) {
      boost::system::error_code ignored;
      acceptor->close(ignored);
      continue;
    }
    listening_port = static_cast<uint16_t>(port);
    // The acceptor is used on its service's thread only from here on.
    boost::asio::post(service, [this] { accept_next(); });
    return 0;
  }
  acceptor.reset();
  retry_timer.reset();
  peer_owners.close();
  io = nullptr;
  return err_failed;
}

void http_command_sink::close_acceptor() {
  boost::asio::io_context* service = io;
  if (!service) return;
  // A handler still queued sees operation_aborted or no acceptor.
  const bool closed = call_on_io_thread(*service, [this] {
    boost::system::error_code ignored;
    if (acceptor) acceptor->close(ignored);
    if (retry_timer) retry_timer->cancel();
    acceptor.reset();
    retry_timer.reset();
    peer_owners.close();
  });
  if (!closed) NET_LOG(qel::common::LM_ERROR, "http_command_sink: its I/O thread is stuck; the acceptor stays\n");
  io = nullptr;
  listening_port = 0;
}

void http_command_sink::accept_next() {
  if (!acceptor) return;
  auto connection = std::make_shared<http_connection>(
      static_cast<boost::asio::io_context&>(acceptor->get_executor().context()),
      [this](const boost::system::error_code& e, http_connection::pointer c) { handle_request(e, c); },
      [this](const boost::system::error_code& e, size_t n, http_connection::pointer c) { on_sent(e, n, c); },
      std::make_shared<http_request_parser>(), true);
  async_accept(connection->socket(),
               [this, connection](const boost::system::error_code& e) { handle_accept(connection, e); });
}

void http_command_sink::async_accept(boost::asio::ip::tcp::socket& socket,
                                     std::function<void(const boost::system::error_code&)> done) {
  acceptor->async_accept(socket, std::move(done));
}

void http_command_sink::handle_accept(http_connection::pointer connection, const boost::system::error_code& error) {
  if (error == boost::asio::error::operation_aborted || !acceptor) return;
  if (!error) {
    // Another user's program gets no answer.
    if (peer_belongs_to(peer_owners, connection->socket(), answered_user)) {
      connection->read();
    } else {
      NET_LOG(qel::common::LM_INFO, "http_command_sink: a peer of another user is not answered\n");
      connection->close(true, false);
    }
    accept_next();
    return;
  }
  // Accepting goes on after a failure, but not at once: a failure such as
  // running out of descriptors would repeat at once, and spin.
  NET_LOG(qel::common::LM_INFO, "http_command_sink::handle_accept: %s\n", error.message().c_str());
  retry_timer->expires_after(accept_retry_delay);
  retry_timer->async_wait([this](const boost::system::error_code& e) {
    if (!e) accept_next();
  });
}

void http_command_sink::handle_request(const boost::system::error_code& error, http_connection::pointer connection) {
  if (error) return;  // the connection closes itself
  http_request_parser* request = connection->parser() ? connection->parser()->as_request_parser() : nullptr;
  if (!request || request->method() != "GET" || !from_local_program(request->headers(), listening_port)) {
    NET_LOG(qel::common::LM_INFO, "http_command_sink: request not answered\n");
    connection->close(true, false);
    return;
  }
  const std::string& uri = request->uri();
  const std::string command = qel::utils::url_decode(uri.compare(0, 1, "/") == 0 ? uri.substr(1) : uri, true);

  http_reply reply;
  int status = 404;
  if (command != "favicon.ico") {
    std::ostringstream out;
    command_render::instance()->execute(command, out);
    reply.content = std::make_shared<boost::asio::streambuf>();
    std::ostream(reply.content.get()) << out.str();
    status = 200;
  }
  http_output output;
  http_write_response(output, status, reply);
  connection->enqueue(output);
}

void http_command_sink::on_sent(const boost::system::error_code&, size_t, http_connection::pointer) {}

}  // namespace zorvi
