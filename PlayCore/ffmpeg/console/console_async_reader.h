#pragma once
// The console's asynchronous line handler: reads lines on an I/O service, runs
// each through the command interpreter and writes the replies, one after the
// other. The engine itself never starts one; it serves a host that runs its
// console on an I/O service instead of a thread of its own.
#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/streambuf.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace zorvi {

class console_async_reader : public std::enable_shared_from_this<console_async_reader> {
 public:
  using run_line = std::function<int(const std::string& line, std::ostringstream& out)>;

  // Lines longer than this many bytes are dropped.
  static constexpr size_t max_line = 1 << 20;

  // Reads input_fd and writes to output_fd (both duplicated, the originals
  // stay open); lines go to `run`, by default the command interpreter.
  static std::shared_ptr<console_async_reader> create(boost::asio::io_context& io, int input_fd = 0,
                                                      int output_fd = 2, run_line run = run_line());

  // Starts the first read; each completed line starts the next, until the
  // input ends or fails.
  void start();

 private:
  console_async_reader(boost::asio::io_context& io, int input_fd, int output_fd, run_line run);
  void on_line(const boost::system::error_code& error, size_t bytes);
  void write_next();

  boost::asio::posix::stream_descriptor input_;
  boost::asio::posix::stream_descriptor output_;
  boost::asio::streambuf in_buf_{max_line};
  bool dropping_ = false;            // inside a line above the limit
  std::deque<std::string> replies_;  // the front one is being written
  run_line run_;
};

}  // namespace zorvi
