/*
 * Parses an HTTP response byte by byte on top of http_parser and passes its body on in pieces. The
 * status line and headers settle how the body ends: by chunks, by a length, by the close of the
 * connection, or at once because there is none. Chunked bodies alternate between chunk_byte, which
 * reads the size lines, and chunk_data_step, which moves the data out of the receive buffer. A
 * body without a length is completed only by end_of_stream. In the results, true marks a completed
 * step, false an error, and indeterminate a need for more.
 */
#include "PlayCore/ffmpeg/net/http_chars.h"
#include "PlayCore/ffmpeg/net/http_parser.h"
#include "PlayCore/ffmpeg/net/net_log.h"

#include "commons/log_manager.h"

#include <algorithm>
#include <ostream>

namespace zorvi {

namespace {

const char* const response_states[] = {
    "http_version_h", "http_version_t_1", "http_version_t_2", "http_version_p", "http_version_slash",
    "http_version_major_start", "http_version_major", "http_version_minor_start", "http_version_minor",
    "status_code_start", "status_code", "reason_phrase_start", "reason_phrase", "expecting_newline_1",
    "header_line_start", "header_lws", "header_name", "space_before_header_value", "header_value",
    "expecting_newline_2", "expecting_newline_3", "erroneous", "body", "chunk_header_start",
    "chunk_header", "chunk_data", "last_chunk", "trailer", "finished",
};
constexpr int response_state_count = sizeof response_states / sizeof response_states[0];

// A chunk size that would get a sixteenth hexadecimal digit is malformed.
constexpr int64_t max_chunk_size_before_digit = int64_t(1) << 56;
// The most bytes moved into one body piece at once.
constexpr int64_t max_piece = int64_t(1) << 30;

}  // namespace

using namespace http_chars;

http_response_parser::http_response_parser() : http_parser(response_kind, st::version_h) {}

boost::tribool http_response_parser::consume(http_connection_flags& conn, std::shared_ptr<buffer>& in) {
  return run(conn, in);
}

void http_response_parser::begin_message() {
  http_parser::begin_message();
  status_ = -1;
  chunk_size_ = 0;
  chunked_ = 0;
  chunk_extension_ = false;
  reason_.clear();
  state_ = st::version_h;
}

void http_response_parser::reset() {
  http_parser::reset();
  begin_message();
}

// A response passes through no state before version_h, so subtracting it gives the row in
// response_states. The table must keep the order of the enum without gaps.
int http_response_parser::get_state() const { return static_cast<int>(state_) - static_cast<int>(st::version_h); }

// Relies on the order of the states: body, the chunk states and finished all come after those of
// the header.
bool http_response_parser::header_done() const { return state_ >= st::body && state_ != st::erroneous; }

const char* http_response_parser::state_name(int index) const {
  return index >= 0 && index < response_state_count ? response_states[index] : "unknown";
}

bool http_response_parser::start_line_byte(unsigned char c) {
  static constexpr int max_status_digits = 3;
  switch (state_) {
    case st::version_minor:
      if (c == ' ') {
        enter(st::status_code_start);
        return true;
      }
      return version_byte(c);
    case st::status_code_start:
      if (!is_digit(c)) return false;
      status_ = c - '0';
      // The first digit is already taken, so count_digit starts from one and the limit of three
      // covers the whole code. "404" gives 4, then 40, then 404.
      digits_ = 1;
      enter(st::status_code);
      return true;
    case st::status_code:
      if (c == ' ') {
        enter(st::reason_phrase_start);
        return true;
      }
      if (!is_digit(c) || !count_digit(max_status_digits)) return false;
      status_ = status_ * 10 + (c - '0');
      return true;
    case st::reason_phrase_start:
      if (!is_printable(c)) return false;
      reason_.assign(1, static_cast<char>(c));
      enter(st::reason_phrase);
      return true;
    case st::reason_phrase:
      if (c == '\r') {
        enter(st::expecting_newline_1);
      } else if (is_printable(c)) {
        reason_ += static_cast<char>(c);
      } else {
        return false;
      }
      return true;
    default:
      return version_byte(c);
  }
}

void http_response_parser::start_line_done() {
  // Only 100 is followed by another status line. Any other code, including the rest of the 1xx
  // range, goes on to its headers.
  if (status_ != 100) {
    enter(st::header_line_start);
    return;
  }
  // An interim reply: its version is read again from the "P" on.
  version_text_.clear();
  major_ = minor_ = 0;
  enter(st::version_p);
}

void http_response_parser::special_header(const std::string& name, const std::string& value) {
  if (name == "Transfer-Encoding" && value == "chunked") chunked_ = 1;
}

http_parser::st http_response_parser::body_state(const http_connection_flags& conn) {
  // Chunked framing comes before any Content-Length, which is then not measured against the limit.
  // chunk_data_step applies the limit instead, as the data arrives.
  if (chunked_) return st::chunk_header_start;
  if (conn.whole_body && content_length_ > max_whole_response_body) return st::erroneous;
  return st::body;
}

// Replies below 200, and 204 and 304, carry no body. Waiting for the close on one of them would
// hold up a reply that is already complete.
bool http_response_parser::body_runs_to_close() const {
  if (has_length_) return false;
  return status_ >= 200 && status_ != 204 && status_ != 304;
}

boost::tribool http_response_parser::unsized_body(http_connection_flags& conn, std::shared_ptr<buffer>& in) {
  if (!body_runs_to_close()) {
    state_ = st::finished;
    return true;
  }
  // The body runs until the peer closes the connection (end_of_stream), in
  // HTTP/1.1 as in 1.0. Where it ends never depends on how the peer's bytes
  // were split.
  if (conn.whole_body) {
    // Kept in the receive buffer, within the whole-body limit, and handed
    // over in one piece at the close.
    if (static_cast<int64_t>(in->size()) > max_whole_response_body) return false;
    return boost::indeterminate;
  }
  // Streamed: whatever came goes to the owner at once, since no length
  // says when the rest will.
  conn.body_ready = in->size() > 0;
  if (conn.body_ready) {
    body_received_ += static_cast<int64_t>(in->size());
    hand_over(swap_out(in));
  }
  return boost::indeterminate;
}

// Called when the peer has closed. The close is a proper end only for a body without a declared
// length; in the header, inside a chunk or with a length above zero, the message was cut short and
// the result is false. An empty body also ends well, but then nothing is handed over.
bool http_response_parser::end_of_stream(http_connection_flags& conn, std::shared_ptr<buffer>& in) {
  if (state_ != st::body || content_length_ > 0) return false;
  if (in && in->size() > 0) {
    body_received_ += static_cast<int64_t>(in->size());
    hand_over(swap_out(in));
  }
  state_ = st::finished;
  // Nothing can follow a message that ended with its connection.
  conn.closing = true;
  return true;
}

// Reads the chunk framing, not the data. For "1a;x=y" the size becomes 1, then 1 * 16 + 10 = 26;
// the ";" ends the digits, and the line feed moves on to the 26 bytes of data. A size of 0 leads
// to last_chunk.
boost::tribool http_response_parser::chunk_byte(unsigned char c) {
  switch (state_) {
    case st::chunk_header_start: {
      // The line break that closes the previous chunk's data is still unread here and is passed
      // over.
      if (c == '\r' || c == '\n') return boost::indeterminate;
      const int digit = hex_value(c);
      if (digit == not_hex) return false;
      chunk_size_ = digit;
      chunk_extension_ = false;
      enter(st::chunk_header);
      return boost::indeterminate;
    }
    case st::chunk_header: {
      if (c == '\n') {
        enter(chunk_size_ == 0 ? st::last_chunk : st::chunk_data);
        return boost::indeterminate;
      }
      const int digit = hex_value(c);
      // Once set, the flag stays until the next chunk, so that letters such as "a" in an extension
      // are not taken for hexadecimal digits.
      if (digit == not_hex || chunk_extension_) {
        chunk_extension_ = true;  // ";name=value" and the CR: no more size digits
        return boost::indeterminate;
      }
      // Keeps the size at or below 2^60 - 1, so that the multiplication by 16 cannot overflow.
      // Leading zeros do not count, as the size stays 0.
      if (chunk_size_ >= max_chunk_size_before_digit) return false;
      chunk_size_ = chunk_size_ * 16 + digit;
      return boost::indeterminate;
    }
    // After "0" and its line break, the carriage return of the empty line is skipped and its line
    // feed ends the message.
    case st::last_chunk:
      if (c != '\n') return boost::indeterminate;
      enter(st::finished);
      return true;
    case st::trailer:
      if (c == '\n') enter(st::finished);
      return boost::indeterminate;
    default:
      return false;
  }
}

// Takes the current chunk whole, or a part of it. With 26 bytes due and 40 unread, 26 are handed
// over and 14 stay for the next size line. With 100000 due and 16384 unread at a read_size of
// 16384, all 16384 go out, chunk_size_ drops to 83616 and the state stays chunk_data. A part is
// always smaller than what is due, so chunk_size_ reaches 0 only through the whole-chunk path.
boost::tribool http_response_parser::chunk_data_step(http_connection_flags& conn, std::shared_ptr<buffer>& in) {
  const int64_t unread = static_cast<int64_t>(in->size());
  const bool whole_chunk = unread >= chunk_size_ && chunk_size_ <= max_piece;
  if (!whole_chunk && unread < conn.read_size) {
    conn.body_ready = false;
    return boost::indeterminate;
  }
  // A whole chunk, or (so that a huge chunk is never buffered whole) at least
  // one read's worth of it.
  const int64_t take = whole_chunk ? chunk_size_ : std::min(unread, max_piece);
  std::shared_ptr<buffer> piece;
  // When everything unread belongs to the piece, the buffer itself is passed on and nothing needs
  // to be copied.
  if (take == unread) {
    piece = swap_out(in);
  } else {
    piece.reset(buffer::take_front(*in, static_cast<unsigned>(take)).release());
    // Leaves before consume, so a failed copy drops no input.
    if (!piece) return false;
    in->consume(static_cast<size_t>(take));
  }
  hand_over(piece);
  body_received_ += take;
  chunk_size_ -= take;
  // The count includes the piece just taken; a body of exactly the limit passes.
  if (conn.whole_body && body_received_ > max_whole_response_body) return false;
  if (!whole_chunk) {
    conn.body_ready = true;
    return boost::indeterminate;
  }
  enter(st::chunk_header_start);
  return true;
}

// Closes after an error, or after a finished reply on a connection that is not kept alive. While a
// body is still arriving, the connection stays open.
void http_response_parser::leave(http_connection_flags& conn) {
  if (state_ != st::erroneous && !(state_ == st::finished && !conn.keep_alive)) return;
  NET_LOG(qel::common::LM_DEBUG, "http_response_parser::consume should_close_sock_ set\n");
  conn.closing = true;
}

void http_response_parser::dump(std::ostream& os) const {
  dump_base(os);
  os << "sta " << status_ << " rp " << reason_ << "\n";
  os << "ss " << state_name(get_state()) << "\n";
  os << "ce " << chunked_ << " cs " << chunk_size_ << "\n";
}

}  // namespace zorvi
