/*
 * Keeps a read chain on the input and a write chain on the output, and runs each complete line
 * between them. on_line cuts the line from the buffer, runs it, queues the reply and starts the
 * next read, while write_next works the queue down one reply at a time. Each pending operation
 * holds a shared pointer to the reader, so the object lives until both chains have ended.
 */
#include "PlayCore/ffmpeg/console/console_async_reader.h"

#include "PlayCore/ffmpeg/console/command_render.h"

#include <boost/asio/buffers_iterator.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <boost/asio/error.hpp>

#include <unistd.h>

namespace zorvi {

// The constructor is private, so this is the way to get a reader, already owned by a shared_ptr as
// shared_from_this in start requires.
std::shared_ptr<console_async_reader> console_async_reader::create(boost::asio::io_context& io, int input_fd,
                                                                   int output_fd, run_line run) {
  return std::shared_ptr<console_async_reader>(new console_async_reader(io, input_fd, output_fd, std::move(run)));
}

console_async_reader::console_async_reader(boost::asio::io_context& io, int input_fd, int output_fd, run_line run)
    : input_(io, dup(input_fd)), output_(io, dup(output_fd)), run_(std::move(run)) {
  if (!run_) {
    run_ = [](const std::string& line, std::ostringstream& out) {
      return command_render::instance()->execute(line, out);
    };
  }
}

void console_async_reader::start() {
  auto self = shared_from_this();
  boost::asio::async_read_until(input_, in_buf_, '\n',
                                [self](const boost::system::error_code& error, size_t bytes) {
                                  self->on_line(error, bytes);
                                });
}

void console_async_reader::on_line(const boost::system::error_code& error, size_t bytes) {
  if (error == boost::asio::error::not_found) {
    // The buffer filled without a line break: the bytes are dropped, and so
    // is the rest of that line when its break comes.
    in_buf_.consume(in_buf_.size());
    dropping_ = true;
    start();
    return;
  }
  if (error) return;  // end of input or a failure: no further read
  // The count includes the line break, hence bytes - 1. The buffer may already hold later lines;
  // they stay in it for the next read.
  std::string line(boost::asio::buffers_begin(in_buf_.data()),
                   boost::asio::buffers_begin(in_buf_.data()) + static_cast<std::ptrdiff_t>(bytes - 1));
  in_buf_.consume(bytes);
  if (dropping_) {
    // The line was too long: it names no command.
    dropping_ = false;
    line.clear();
  }
  std::ostringstream out;
  // An over-long line still runs, as an empty one, so that it gets a reply too.
  run_(line, out);
  replies_.push_back(out.str());
  // A size of one means no write was under way. Otherwise the completion of the current write
  // picks this reply up.
  if (replies_.size() == 1) write_next();
  start();
}

void console_async_reader::write_next() {
  if (replies_.empty()) return;
  auto self = shared_from_this();
  // The buffer only refers to the front string. Appending to a deque does not move its elements,
  // so the string stays put until the completion pops it.
  boost::asio::async_write(output_, boost::asio::buffer(replies_.front()),
                           [self](const boost::system::error_code& error, size_t) {
                             self->replies_.pop_front();
                             if (error) self->replies_.clear();
                             else self->write_next();
                           });
}

}  // namespace zorvi
