#pragma once
// Lines from a file descriptor (standard input). A wait for input also ends
// when a second descriptor (the reader's stop signal) becomes readable.
#include <cstddef>
#include <string>

namespace zorvi {

class console_line_reader {
 public:
  enum status {
    line,       // a line ended by "\n" (without it)
    last_line,  // the bytes before the end of input, without a final "\n"
    too_long,   // a line above the limit, dropped up to its "\n" or the end
    waiting,    // nothing complete within the time-out, or the stop signal
    at_end,     // the input has ended and everything was handed out
  };

  // Lines longer than this many bytes are dropped.
  static constexpr size_t max_line = 1 << 20;

  explicit console_line_reader(int fd, int stop_fd = -1) : fd_(fd), stop_fd_(stop_fd) {}

  // The next line into `out`, waiting at most timeout_ms for input
  // (negative: until input or the stop signal comes).
  status next(std::string& out, int timeout_ms);

 private:
  bool take_line(std::string& out);

  int fd_;
  int stop_fd_;
  std::string pending_;
  bool dropping_ = false;  // inside a line above the limit
  bool ended_ = false;
};

}  // namespace zorvi
