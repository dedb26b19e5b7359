#include "PlayCore/ffmpeg/console/udp_command_sink.h"
#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/net/net_log.h"
#include "PlayCore/ffmpeg/net/peer_check.h"

#include "PlayCore/ffmpeg/console/command_render.h"
#include "PlayCore/ffmpeg/core/config.h"
#include "PlayCore/ffmpeg/net/io_thread_call.h"
#include "commons/log_manager.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <istream>

namespace zorvi {

namespace {

namespace ip = boost::asio::ip;

constexpr int keepalive_ms = 1800000;
constexpr int socket_buffer_bytes = 524288;
// Every datagram is received whole, so that one longer than max_datagram can
// be told from a short one (the kernel cuts a datagram to the room given).
constexpr size_t receive_room = 65536;

// The first line of the buffer, its line feed taken, CR and LF stripped from
// both ends.
std::string take_line(boost::asio::streambuf& buf) {
  std::istream in(&buf);
  std::string line;
  std::getline(in, line);
  const size_t first = line.find_first_not_of("\r\n");
  if (first == std::string::npos) return std::string();
  return line.substr(first, line.find_last_not_of("\r\n") - first + 1);
}

}  // namespace

int udp_command_sink::init() {
  if (get_state() != FINISHED) return err_refused;
  set_state(INITIALIZING);
  set_name("udp_cmd_sink");
  set_state(INITIALIZED);
  return 0;
}

int udp_command_sink::start() {
  if (get_state() != INITIALIZED) return 0;
  set_state(STARTING);
  if (config::instance()->edbg != 0) {
    if (open() != 0) return err_failed;
    command_render* commands = command_render::instance();
    auto handler = [this](std::vector<std::string>& t, std::ostringstream& o) { return subscribe(t, o); };
    commands->register_command("subscribe", handler);
    commands->register_command("unsubscribe", handler);
  }
  set_state(STARTED);
  return 0;
}

int udp_command_sink::stop(int) {
  if (get_state() == RUNNING) set_state(STOPPING);
  // Whatever start opened, also when the channel was switched off since.
  close_socket();
  set_state(STOPPED);
  return 0;
}

int udp_command_sink::fini() {
  set_state(FINISHING);
  set_state(FINISHED);
  return 0;
}

int udp_command_sink::subscribe(std::vector<std::string>& tokens, std::ostringstream&) {
  return tokens.empty() ? err_refused : 0;
}

int udp_command_sink::open() {
  if (!pool || !pool->get_io_service(0)) return err_refused;
  close_socket();
  boost::asio::io_context& service = *pool->get_io_service(0);
  try {
    socket = std::make_unique<ip::udp::socket>(service);
    timer = std::make_unique<boost::asio::steady_timer>(service, std::chrono::milliseconds(keepalive_ms));
  } catch (const std::exception& e) {
    // The service's first I/O object makes its event queue: no descriptor for it.
    NET_LOG(qel::common::LM_ERROR, "udp_command_sink::open: %s\n", e.what());
    socket.reset();
    return err_failed;
  }
  io = &service;
  if (!sender_owners.open())
    NET_LOG(qel::common::LM_WARNING, "udp_command_sink::open: no socket to check senders with yet: %s\n",
            std::strerror(errno));
  timer->async_wait([this](const boost::system::error_code& e) { on_keepalive_timer(e, keepalive_ms); });

  const uint16_t first = config::instance()->command_port;
  for (uint32_t port = first; first != 0 && port <= 65535; ++port) {
    boost::system::error_code ec;
    local_endpoint = ip::udp::endpoint(ip::address_v4::loopback(), static_cast<uint16_t>(port));
    // Without a socket (no descriptor left) no other port does better.
    socket->open(ip::udp::v4(), ec);
    if (ec) {
      NET_LOG(qel::common::LM_ERROR, "udp_command_sink::open: %s\n", ec.message().c_str());
      break;
    }
    try {
      socket->set_option(boost::asio::socket_base::reuse_address(true));
      socket->bind(local_endpoint, ec);
      if (ec) {
        socket->close(ec);
        continue;
      }
      socket->set_option(boost::asio::socket_base::receive_buffer_size(socket_buffer_bytes));
      socket->set_option(boost::asio::socket_base::send_buffer_size(socket_buffer_bytes));
      socket->non_blocking(true);
    } catch (const boost::system::system_error& e) {
      NET_LOG(qel::common::LM_ERROR, "udp_command_sink::open port %u: %s\n", port, e.what());
      socket->close(ec);
      continue;
    }
    bound_port = static_cast<uint16_t>(port);
    // The socket is used on its service's thread only from here on.
    boost::asio::post(service, [this] {
      receive_next();
      announce_all();
    });
    return 0;
  }
  timer->cancel();
  sender_owners.close();
  return err_failed;
}

void udp_command_sink::close_socket() {
  boost::asio::io_context* service = io;
  if (!service) return;
  // Handlers still queued see operation_aborted or no socket.
  const bool closed = call_on_io_thread(*service, [this] {
    boost::system::error_code ignored;
    if (timer) timer->cancel();
    if (socket) socket->close(ignored);
    timer.reset();
    socket.reset();
    sender_owners.close();
  });
  if (!closed) NET_LOG(qel::common::LM_ERROR, "udp_command_sink: its I/O thread is stuck; the socket stays\n");
  io = nullptr;  // the pool may go once the sink stopped
  bound_port = 0;
}

void udp_command_sink::receive_next() {
  if (!socket) return;
  socket->async_receive_from(receive_buffer.prepare(receive_room), sender,
                             [this](const boost::system::error_code& e, size_t n) { handle_receive(e, n); });
}

void udp_command_sink::handle_receive(const boost::system::error_code& error, size_t bytes) {
  if (error == boost::asio::error::operation_aborted || !socket) return;
  if (error || bytes > max_datagram) {
    receive_buffer.consume(receive_buffer.size());
  } else if (!sender_belongs_to(sender_owners, sender, local_endpoint, answered_user)) {
    // Another user's program gets no answer, and its bytes are not kept.
    NET_LOG(qel::common::LM_INFO, "udp_command_sink: a sender of another user is not answered\n");
    receive_buffer.commit(bytes);
    receive_buffer.consume(receive_buffer.size());
  } else {
    // The datagram landed right behind the lines left over from earlier
    // ones; those go when both together pass the cap.
    const size_t left_over = receive_buffer.size();
    receive_buffer.commit(bytes);
    if (left_over + bytes > max_left_over) receive_buffer.consume(left_over);
    std::ostringstream out;
    command_render::instance()->execute(take_line(receive_buffer), out);
    send_to(sender, std::make_shared<const std::string>(out.str()));
  }
  receive_next();
}

void udp_command_sink::send_to(const ip::udp::endpoint& to, std::shared_ptr<const std::string> bytes) {
  boost::asio::io_context* service = io;
  if (!service) return;
  // The bytes live until their send completes.
  boost::asio::dispatch(*service, [this, to, bytes] {
    if (socket) socket->async_send_to(boost::asio::buffer(*bytes), to, [bytes](const boost::system::error_code&, size_t) {});
  });
}

void udp_command_sink::on_keepalive_timer(const boost::system::error_code& error, int period_ms) {
  if (error || period_ms <= 0 || !pool || !timer) return;
  timer->expires_after(std::chrono::milliseconds(period_ms));
  timer->async_wait([this, period_ms](const boost::system::error_code& e) { on_keepalive_timer(e, period_ms); });
}

int udp_command_sink::add_subscriber(const ip::udp::endpoint& endpoint) {
  std::lock_guard<std::mutex> guard(lock);
  for (const auto& s : subscribers)
    if (s->endpoint == endpoint) return 0;
  subscribers.push_back(std::make_unique<subscriber>(subscriber{endpoint}));
  return 1;
}

int udp_command_sink::remove_subscriber(const ip::udp::endpoint& endpoint) {
  std::lock_guard<std::mutex> guard(lock);
  auto it = std::find_if(subscribers.begin(), subscribers.end(),
                         [&](const std::unique_ptr<subscriber>& s) { return s->endpoint == endpoint; });
  if (it == subscribers.end()) return err_refused;
  subscribers.erase(it);
  return 0;
}

void udp_command_sink::broadcast(std::shared_ptr<buffer> data) {
  if (!data || !io) return;
  auto bytes = std::make_shared<const std::string>(boost::asio::buffer_cast<const char*>(data->data()), data->size());
  std::lock_guard<std::mutex> guard(lock);
  for (const auto& s : subscribers) send_to(s->endpoint, bytes);
}

void udp_command_sink::announce_all() {
  std::lock_guard<std::mutex> guard(lock);
  for (const auto& s : subscribers) announce(s.get());
}

int udp_command_sink::announce(subscriber* s) {
  if (!s) return err_refused;
  send_to(s->endpoint, std::make_shared<const std::string>("127.0.0.1:" + std::to_string(bound_port.load())));
  s->announced = static_cast<int64_t>(std::time(nullptr));
  return 0;
}

}  // namespace zorvi
