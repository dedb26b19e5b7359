/*
 * Assembles lines from raw reads of a descriptor. next first tries to settle a result from the
 * bytes in pending_ and polls only when they are not enough, so several lines that came in one
 * read are handed out by successive calls without a wait. An unfinished line and the dropping
 * state carry over from call to call.
 */
#include "PlayCore/ffmpeg/console/console_line_reader.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <unistd.h>

namespace zorvi {

bool console_line_reader::take_line(std::string& out) {
  const size_t end = pending_.find('\n');
  if (end == std::string::npos) return false;
  out.assign(pending_, 0, end);
  pending_.erase(0, end + 1);
  return true;
}

console_line_reader::status console_line_reader::next(std::string& out, int timeout_ms) {
  out.clear();
  for (;;) {
    if (dropping_) {
      const size_t end = pending_.find('\n');
      if (end != std::string::npos) {
        pending_.erase(0, end + 1);
        dropping_ = false;
        return too_long;
      }
      pending_.clear();
      if (ended_) {
        dropping_ = false;
        return too_long;
      }
    } else if (take_line(out)) {
      // One read can bring the end of a line together with the bytes that take it over the limit,
      // so a complete line is measured too.
      if (out.size() > max_line) {
        out.clear();
        return too_long;
      }
      return line;
    } else if (pending_.size() > max_line) {
      // Letting the bytes go here bounds the memory an endless line can take.
      pending_.clear();
      dropping_ = true;
      continue;
    } else if (ended_) {
      if (pending_.empty()) return at_end;
      // The swap empties pending_, so the call after this one returns at_end.
      out.swap(pending_);
      pending_.clear();
      return last_line;
    }

    struct pollfd wait[2] = {{fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    const int ready = poll(wait, stop_fd_ >= 0 ? 2 : 1, timeout_ms);
    if (ready < 0 && errno == EINTR) return waiting;
    if (ready < 0) {
      ended_ = true;
      continue;
    }
    if (ready == 0) return waiting;
    // The stop signal is checked before the input, so a steady flow of input cannot hold it back.
    if (stop_fd_ >= 0 && wait[1].revents) {
      uint64_t signalled = 0;
      if (read(stop_fd_, &signalled, sizeof signalled) < 0) {
      }  // taken, so that the next wait blocks again
      return waiting;
    }
    char chunk[65536];
    // poll also wakes for a hang-up or an error; the read then tells which it is.
    const ssize_t got = read(fd_, chunk, sizeof chunk);
    if (got > 0) {
      pending_.append(chunk, static_cast<size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      ended_ = true;
    }
  }
}

}  // namespace zorvi
