#pragma once
// The UDP control server: engine text commands in datagrams on 127.0.0.1 at
// the engine's control port (from zorvi::config::command_port upward). The
// first line of each datagram runs through the command interpreter and its
// output goes back to the sender in one datagram. Subscribers learn the
// server's address when it opens and can be sent a buffer.
//
// Threads: receives, replies, announces and the timer run on the pool's
// service number 0; start and stop may be called from any thread; the
// subscriber list is guarded by `lock`.
#include "PlayCore/ffmpeg/net/buffer.h"
#include "commons/iosm.h"
#include "commons/module.h"
#include "commons/singleton.h"
#include "platform/net/socket_owner.h"

#include <boost/asio/ip/udp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/streambuf.hpp>

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace zorvi {

class udp_command_sink : public qel::common::Module, public qel::common::Singleton<udp_command_sink> {
 public:
  struct subscriber {
    boost::asio::ip::udp::endpoint endpoint;
    int64_t announced = 0;  // UTC seconds of the last announce sent to it
  };

  // A datagram longer than this is not run.
  static constexpr size_t max_datagram = 1500;
  // Lines left over from earlier datagrams are kept up to this many bytes.
  static constexpr size_t max_left_over = 65536;

  // Stop it before its pool stops: its socket and timer live on the pool.
  udp_command_sink() = default;

  using qel::common::Module::init;
  // Only from FINISHED (else -1): names the module "udp_cmd_sink". 0.
  virtual int init();
  // From INITIALIZED: with the control channel on (zorvi::config::edbg), binds
  // and receives (-1 when no port can be bound) and adds the commands
  // "subscribe" and "unsubscribe". 0.
  int start() override;
  // Cancels the timer and closes the socket, when open. 0.
  int stop(int flags = 0) override;
  int fini() override;

  // The handler of "subscribe" and "unsubscribe": 0 for a non-empty token
  // list, else -1; it changes nothing.
  virtual int subscribe(std::vector<std::string>& tokens, std::ostringstream& out);

  // 1 when added, 0 when already listed.
  int add_subscriber(const boost::asio::ip::udp::endpoint& endpoint);
  // 0 when removed, -1 when not listed.
  int remove_subscriber(const boost::asio::ip::udp::endpoint& endpoint);
  // Sends the buffer's unread bytes to every subscriber, one datagram each.
  void broadcast(std::shared_ptr<buffer> data);
  // Sends "127.0.0.1:<port>" to every subscriber.
  void announce_all();
  // -1 for a null record, else 0.
  int announce(subscriber* s);

  // Set by the owner before start.
  zvcommon::iosm* pool = nullptr;
  // The user whose programs are answered: the one the engine runs as (a
  // test may pose as another).
  uid_t answered_user = geteuid();

  // The bound port, 0 while closed.
  uint16_t port() const { return bound_port; }

 private:
  int open();
  void close_socket();
  void receive_next();
  void handle_receive(const boost::system::error_code& error, size_t bytes);
  void on_keepalive_timer(const boost::system::error_code& error, int period_ms);
  void send_to(const boost::asio::ip::udp::endpoint& to, std::shared_ptr<const std::string> bytes);

  // The pool's service number 0 while open.
  std::atomic<boost::asio::io_context*> io{nullptr};
  // Made by open, used and destroyed on io's thread.
  std::unique_ptr<boost::asio::ip::udp::socket> socket;
  boost::asio::ip::udp::endpoint sender;
  boost::asio::ip::udp::endpoint local_endpoint;
  std::list<std::unique_ptr<subscriber>> subscribers;
  std::mutex lock;
  boost::asio::streambuf receive_buffer;
  std::unique_ptr<boost::asio::steady_timer> timer;
  // Opened by open, while descriptors are there: checking a sender then
  // takes none. Used and closed on io's thread.
  platform::socket_owner_lookup sender_owners;
  std::atomic<uint16_t> bound_port{0};
};

}  // namespace zorvi
