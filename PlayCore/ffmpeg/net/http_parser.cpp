/*
 * Turns received bytes into a message head and body pieces, keeping its place in state_ so that a
 * message may arrive split between reads. run drives it: head and chunk-framing bytes go one at a
 * time through byte_step, while body bytes move as whole buffers through sized_body or the hooks
 * of the derived parser. Header lines set the length, range and keep-alive values as they end, and
 * the empty line after them picks the body state. A malformed byte leaves state_ erroneous, and
 * byte_step then refuses further input.
 */
#include "PlayCore/ffmpeg/net/http_parser.h"
#include "PlayCore/ffmpeg/net/http_chars.h"

#include <limits>
#include <ostream>
#include <utility>
#include <vector>

namespace zorvi {

namespace {

using namespace http_chars;

enum class number { value, not_a_number, malformed };

// A header value as a 64-bit decimal number. A text that is not entirely a
// number reads as 0; a negative or overflowing one is malformed.
number parse_length(const std::string& text, int64_t& out) {
  out = 0;
  size_t i = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    i = 1;
  }
  // An empty text or a lone sign has no digits.
  if (i == text.size()) return number::not_a_number;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!is_digit(c)) return number::not_a_number;
    const int digit = c - '0';
    // Tested before the multiplication, which would otherwise overflow. With 922337203685477580
    // read so far, a 7 still fits and gives the largest int64_t, while an 8 is malformed.
    if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) return number::malformed;
    value = value * 10 + digit;
  }
  // "-0" passes as 0, "-5" is malformed; "-5x" has already returned as not a number.
  if (negative && value != 0) return number::malformed;
  out = value;
  return number::value;
}

// Splits at every blank, '/' and '-'; empty pieces count.
std::vector<std::string> split_range(const std::string& text) {
  // "bytes 0-499/1234" gives "bytes", "0", "499" and "1234".
  std::vector<std::string> tokens(1);
  for (char c : text) {
    if (c == ' ' || c == '/' || c == '-')
      tokens.emplace_back();
    else
      tokens.back() += c;
  }
  return tokens;
}

}  // namespace

http_parser::http_parser() : state_(st::method_start) {}

http_parser::http_parser(parser_kind kind, st first) : kind_(kind), state_(first) {}

http_parser::~http_parser() = default;

boost::tribool http_parser::consume(http_connection_flags&, std::shared_ptr<buffer>&) { return boost::indeterminate; }

bool http_parser::end_of_stream(http_connection_flags&, std::shared_ptr<buffer>&) { return false; }

// Leaves body_ alone, so pieces of the previous message that the owner has not taken survive the
// start of the next one.
void http_parser::begin_message() {
  version_text_.clear();
  headers_.clear();
  name_.clear();
  value_.clear();
  content_length_ = 0;
  has_length_ = false;
  body_received_ = 0;
  major_ = 0;
  minor_ = 0;
  total_length_ = 0;
  range_start_ = -1;
  range_end_ = -1;
  digits_ = 0;
  line_bytes_ = 0;
  head_bytes_ = 0;
  header_lines_ = 0;
}

void http_parser::reset() {
  begin_message();
  body_.clear();
}

const char* http_parser::state_name(int) const { return ""; }

http_request_parser* http_parser::as_request_parser() {
  return kind_ == request_kind ? static_cast<http_request_parser*>(this) : nullptr;
}

http_response_parser* http_parser::as_response_parser() {
  return kind_ == response_kind ? static_cast<http_response_parser*>(this) : nullptr;
}

const std::string& http_parser::get_header(const std::string& name) const {
  // Being static, it outlives the call that returns a reference to it.
  static const std::string empty;
  if (name.empty()) return empty;
  auto it = headers_.find(name);
  return it == headers_.end() ? empty : it->second;
}

void http_parser::enter(st next) {
  state_ = next;
  // The line limit counts afresh from here; the head limit runs on over all lines.
  if (next == st::header_line_start) line_bytes_ = 0;
}

void http_parser::hand_over(std::shared_ptr<buffer> piece) {
  if (piece) body_.push_back(std::move(piece));
}

// The owner can keep the returned piece while later reads fill the fresh buffer.
std::shared_ptr<buffer> http_parser::swap_out(std::shared_ptr<buffer>& in) {
  std::shared_ptr<buffer> old(new buffer());
  old.swap(in);
  return old;
}

std::shared_ptr<buffer> http_parser::split_off(std::shared_ptr<buffer>& in, int64_t count) {
  // Nothing lies beyond the piece, so the whole buffer goes. With 100 unread bytes and a count of
  // 60, the code below returns 60 and leaves 40 in `in`.
  if (static_cast<int64_t>(in->size()) <= count) return swap_out(in);
  std::shared_ptr<buffer> beyond(buffer::take_tail(*in, static_cast<unsigned>(count)).release());
  // `in` is not replaced yet, so the caller still has its buffer after a failure.
  if (!beyond) return nullptr;
  std::shared_ptr<buffer> piece = in;
  in = beyond;
  return piece;
}

boost::tribool http_parser::run(http_connection_flags& conn, std::shared_ptr<buffer>& in) {
  // Returns before the state is touched: a call without bytes does not make the message erroneous.
  if (!in || in->size() == 0) return false;
  boost::tribool result = boost::indeterminate;
  for (;;) {
    if (state_ == st::body) {
      result = content_length_ > 0 ? sized_body(conn, in) : unsized_body(conn, in);
      break;
    }
    if (state_ == st::chunk_data) {
      result = chunk_data_step(conn, in);
      break;
    }
    // Byte states: walk the unread bytes in place, then drop what was taken.
    const auto* bytes = static_cast<const unsigned char*>(in->data().data());
    const size_t count = in->size();
    size_t taken = 0;
    while (taken < count) {
      const unsigned char c = bytes[taken++];
      // byte_step refuses the finished state, so an override of begin_message has to move state_
      // on.
      if (state_ == st::finished) begin_message();  // the next message in the same buffer
      result = byte_step(c, conn);
      // Stops right after the last framing byte, so that no payload byte is taken as part of the
      // head.
      if (!boost::indeterminate(result) || state_ == st::body || state_ == st::chunk_data) break;
    }
    // Ends the use of `bytes`; the next pass fetches the pointer again. A body step then finds its
    // first byte at the front of the buffer, or an empty buffer when the head ended the read.
    in->consume(taken);
    if (!boost::indeterminate(result)) break;
    if (state_ != st::body && state_ != st::chunk_data) break;  // the buffer is used up
  }
  // True for a false result alone: negating an indeterminate tribool stays indeterminate, which
  // does not enter the branch.
  if (!result) state_ = st::erroneous;
  leave(conn);
  return result;
}

bool http_parser::count_head_byte() {
  // The CR and LF count too: a line's byte 8192 is accepted and byte 8193 is not.
  return ++line_bytes_ <= max_line_bytes && ++head_bytes_ <= max_head_bytes;
}

boost::tribool http_parser::byte_step(unsigned char c, http_connection_flags& conn) {
  switch (state_) {
    case st::erroneous:
    case st::body:
    case st::finished:
      return false;
    // Chunk framing goes off before the head count, so a long chunked body does not use up the
    // head limit.
    case st::chunk_header_start:
    case st::chunk_header:
    case st::chunk_data:
    case st::last_chunk:
    case st::trailer:
      return chunk_byte(c);
    default:
      break;
  }
  if (!count_head_byte()) return false;
  if (state_ == st::expecting_newline_1) {
    if (c != '\n') return false;
    start_line_done();
    return boost::indeterminate;
  }
  // Relies on the order of the enum: start-line states come before header_line_start, header
  // states after it.
  if (state_ >= st::header_line_start) {
    if (!header_byte(c, conn)) return false;
    // header_byte accepts the final LF even when body_state answers erroneous, so the state has to
    // be checked as well.
    if (state_ == st::erroneous) return false;
    return boost::indeterminate;
  }
  if (!start_line_byte(c)) return false;
  return boost::indeterminate;
}

bool http_parser::version_byte(unsigned char c) {
  // Nine digits reach 999999999 at most, which fits a 32-bit int; the first digit is counted where
  // digits_ is set to 1.
  static constexpr int max_version_digits = 9;
  switch (state_) {
    case st::version_h:
      if (c != 'H') return false;
      version_text_ = "H";
      enter(st::version_t_1);
      return true;
    case st::version_t_1:
    case st::version_t_2:
      if (c != 'T') return false;
      version_text_ += 'T';
      enter(state_ == st::version_t_1 ? st::version_t_2 : st::version_p);
      return true;
    case st::version_p:
      if (c != 'P') return false;
      version_text_ += 'P';
      enter(st::version_slash);
      return true;
    case st::version_slash:
      if (c != '/') return false;
      major_ = minor_ = 0;
      enter(st::version_major_start);
      return true;
    case st::version_major_start:
    case st::version_minor_start:
      if (!is_digit(c)) return false;
      digits_ = 1;
      if (state_ == st::version_major_start) {
        major_ = c - '0';
        enter(st::version_major);
      } else {
        minor_ = c - '0';
        enter(st::version_minor);
      }
      return true;
    case st::version_major:
      if (c == '.') {
        enter(st::version_minor_start);
        return true;
      }
      if (!is_digit(c) || !count_digit(max_version_digits)) return false;
      major_ = major_ * 10 + (c - '0');
      return true;
    case st::version_minor:
      // The byte that ends the minor number is refused here, so the caller has to deal with it
      // before calling.
      if (!is_digit(c) || !count_digit(max_version_digits)) return false;
      minor_ = minor_ * 10 + (c - '0');
      return true;
    default:
      return false;
  }
}

bool http_parser::header_byte(unsigned char c, http_connection_flags& conn) {
  switch (state_) {
    case st::header_line_start:
      if (c == '\r') {
        enter(st::expecting_newline_3);
      } else if ((c == ' ' || c == '\t') && !headers_.empty()) {
        enter(st::header_lws);
      } else if (is_printable(c)) {
        name_.assign(1, static_cast<char>(c));
        enter(st::header_name);
      } else {
        return false;
      }
      return true;
    case st::header_lws:
      if (c == '\r') {
        enter(st::expecting_newline_2);
      } else if (c == ' ' || c == '\t') {
      } else if (!is_control(c)) {
        value_.assign(1, static_cast<char>(c));
        enter(st::header_value);
      } else {
        return false;
      }
      return true;
    case st::header_name:
      if (c == ':') {
        value_.clear();
        enter(st::space_before_header_value);
      } else if (is_printable(c)) {
        name_ += static_cast<char>(c);
      } else {
        return false;
      }
      return true;
    case st::space_before_header_value:
      if (c != ' ') return false;
      enter(st::header_value);
      return true;
    case st::header_value:
      if (c == '\r') {
        if (!header_line_done(conn)) return false;
        enter(st::expecting_newline_2);
      } else if (is_printable(c)) {
        value_ += static_cast<char>(c);
      } else {
        return false;
      }
      return true;
    case st::expecting_newline_2:
      if (c != '\n') return false;
      enter(st::header_line_start);
      return true;
    case st::expecting_newline_3:
      if (c != '\n') return false;
      // Decided at this point because the length and the other headers that bear on the body are
      // now known.
      enter(body_state(conn));
      return true;
    default:
      return false;
  }
}

bool http_parser::header_line_done(http_connection_flags& conn) {
  if (++header_lines_ > max_header_lines) return false;
  // emplace keeps the first value when a name comes again.
  if (!name_.empty()) headers_.emplace(name_, value_);
  if (name_ == "Content-Length") {
    const number read = parse_length(value_, content_length_);
    if (read == number::malformed) return false;
    // Tells a stated length of 0 from a text that is no number, as both leave content_length_ at
    // 0.
    has_length_ = read == number::value;
    body_received_ = 0;
  } else if (name_ == "Connection") {
    if (value_ == "close") conn.keep_alive = false;
  } else if (name_ == "Content-Range" && !value_.empty()) {
    const std::vector<std::string> tokens = split_range(value_);
    // Skips the unit: "bytes 0-499/1234" reads its numbers from token 1, "0-499/1234" from token
    // 0. A total of "*" is no number and reads as 0.
    const size_t i = tokens[0] == "bytes" ? 1 : 0;
    int64_t number_read = 0;
    if (tokens.size() >= i + 3) {
      if (parse_length(tokens[i + 2], number_read) == number::malformed) return false;
      total_length_ = number_read;
    }
    // Each part is read if its token exists, so "bytes 5" sets the start to 5 and leaves the end
    // at -1.
    if (tokens.size() >= i + 2) {
      if (parse_length(tokens[i + 1], number_read) == number::malformed) return false;
      range_end_ = number_read;
    }
    if (tokens.size() >= i + 1) {
      if (parse_length(tokens[i], number_read) == number::malformed) return false;
      range_start_ = number_read;
    }
  } else {
    special_header(name_, value_);
  }
  return true;
}

boost::tribool http_parser::sized_body(http_connection_flags& conn, std::shared_ptr<buffer>& in) {
  const int64_t length = content_length_;
  const int64_t unread = static_cast<int64_t>(in->size());
  if (!conn.whole_body) {
    // Pieces of at least one read go to the owner as they come; bytes beyond
    // the length stay in the receive buffer.
    const int64_t rest = length - body_received_;
    // Waits for a full read or the end of the body. With a length of 100000 and a read size of
    // 32768, 20000 unread bytes stay in the buffer; 40000 are handed over, and a final 20000 pass
    // because they complete the body.
    if (rest > unread && unread < conn.read_size) {
      conn.body_ready = false;
      return boost::indeterminate;
    }
    std::shared_ptr<buffer> piece = split_off(in, rest);
    if (!piece) return false;
    body_received_ += static_cast<int64_t>(piece->size());
    hand_over(piece);
    conn.body_ready = true;
    if (body_received_ < length) return boost::indeterminate;
    state_ = st::finished;
    return true;
  }
  if (length > unread) {
    // Nothing is taken yet: the body gathers in this one buffer, with room made for the missing
    // bytes and one more.
    in->prepare(static_cast<size_t>(length - unread + 1));
    // Assigned rather than added, since the earlier bytes are still in the buffer and counted in
    // unread.
    body_received_ = unread;
    return boost::indeterminate;
  }
  std::shared_ptr<buffer> piece = split_off(in, length);
  if (!piece) return false;
  hand_over(piece);
  body_received_ = length;
  state_ = st::finished;
  return true;
}

void http_parser::dump_base(std::ostream& os) const {
  os << "prot " << version_text_ << "/" << major_ << "." << minor_ << "\n";
  for (const auto& header : headers_) os << header.first << ": " << header.second << "\n";
  // Without a Content-Range the range prints as -1--1/0.
  os << "n_got " << body_received_ << " r/cr " << range_start_ << "-" << range_end_ << "/" << total_length_ << "\n";
}

void http_parser::dump(std::ostream& os) const { dump_base(os); }

bool http_status_is_acceptable(int status) {
  // Other 2xx codes, such as 204, give false.
  return status == 200 || status == 206 || (status >= 300 && status <= 399);
}

bool http_status_is_redirect(int status) { return status >= 300 && status <= 399; }

}  // namespace zorvi
